// A document: what one or more views show, with its title, path and modified
// flag. Commands reach it from its views. Closing it destroys every frame
// that shows it; with auto-delete on (the default) it is deleted with its
// last view. Its template made it and keeps it in its list. Plain C++: no Qt
// class stands behind a document, only behind its windows.
#pragma once

#include <QString>
#include <vector>

#include "platform/ui/QzCmdTarget.h"

class QzChildFrame;
class QzDocTemplate;
class QzView;

class QzDocument : public QzCmdTarget
{
public:
    QzDocument();
    // Leaves its template; its views stay, showing no document.
    ~QzDocument() override;

    QzDocTemplate* GetDocTemplate() const { return template_; }

    const QString& GetTitle() const { return title_; }
    // Sets the title and retitles the frames that show the document.
    virtual void SetTitle(const QString& title);
    const QString& GetPathName() const { return pathName_; }
    // Keeps path as an absolute path (relative paths are taken from the
    // folder the program started in; the program never changes its current
    // folder) and makes its file name the title. With addToRecent the
    // application hears of it (AddToRecentFileList). An empty path clears
    // the path and keeps the title.
    virtual void SetPathName(const QString& path, bool addToRecent = true);
    bool IsModified() const { return modified_; }
    virtual void SetModifiedFlag(bool modified = true);
    bool GetAutoDelete() const { return autoDelete_; }
    void SetAutoDelete(bool autoDelete) { autoDelete_ = autoDelete; }

    const std::vector<QzView*>& GetViews() const { return views_; }
    // A view joins or leaves the document; leaving ends in
    // OnChangedViewList, which may delete the document.
    void AddView(QzView* view);
    void RemoveView(QzView* view);
    // Every view but sender hears OnUpdate.
    void UpdateAllViews(QzView* sender, long hint = 0, void* hintObject = nullptr);
    // Numbers the shown frames of the document 1, 2, ... when there are
    // several (0 for a single one) and retitles them.
    void UpdateFrameCounts();

    // A new, empty document. [DeleteContents, not modified; true]
    virtual bool OnNewDocument();
    // The document of the file at path. Reading is the subclass's.
    // [DeleteContents, not modified; true]
    virtual bool OnOpenDocument(const QString& path);
    // Closes without asking: every frame that shows it is destroyed, then
    // DeleteContents, then the document is deleted when auto-delete is on.
    virtual void OnCloseDocument();
    // May the document close? Documents with something to save ask here.
    // [true]
    virtual bool SaveModified();
    // May frame close? True when another frame shows the document, else
    // SaveModified.
    virtual bool CanCloseFrame(QzChildFrame* frame);
    // frame, one of several showing the document, is about to close. [nothing]
    virtual void PreCloseFrame(QzChildFrame* frame);
    // Frees what the document holds. [nothing]
    virtual void DeleteContents();
    // A view joined or left: after the last view the document closes (with
    // auto-delete on), otherwise its frames are numbered again.
    virtual void OnChangedViewList();

    // The close command: SaveModified, then OnCloseDocument.
    void OnFileClose();

private:
    friend class QzDocTemplate;  // sets template_

    QzDocTemplate* template_ = nullptr;
    QString title_;
    QString pathName_;
    bool modified_ = false;
    bool autoDelete_ = true;
    std::vector<QzView*> views_;
};
