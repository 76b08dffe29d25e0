// Shared by the tests of the UI layer: the application object, the test
// resource module, and documents, views and a small world of them that write
// what happens to them into a trace.
#pragma once

#include <QCoreApplication>
#include <QPainter>
#include <string>
#include <vector>

#include "platform/ui/QzApp.h"
#include "platform/ui/QzChildFrame.h"
#include "platform/ui/QzDocTemplate.h"
#include "platform/ui/QzDocument.h"
#include "platform/ui/QzMainFrame.h"
#include "platform/ui/QzQtApplication.h"
#include "platform/ui/QzResourceScope.h"
#include "platform/ui/QzView.h"
#include "resources/QzResourceModule.h"

namespace ui_test {

// The tests of one program share one application, whoever makes it first;
// it is the program's own kind, as the idle passes need.
inline void EnsureUiApplication() {
    if (QCoreApplication::instance() != nullptr) return;
    static int argc = 1;
    static char name[] = "test_ui_gui";
    static char* argv[] = {name, nullptr};
    new QzQtApplication(argc, argv);  // lives as long as the test program
}

// The tests' own resource module (fixtures/UiStrings.cpp) and the program's.
inline QzResourceModule* FixtureModule() {
    static QzResourceModule* module = QzResourceModule::Open("TestUiStrings.so");
    return module;
}
inline QzResourceModule* ProgramModule() {
    static QzResourceModule* module = QzResourceModule::OpenProgramModule();
    return module;
}
constexpr unsigned kPictureDocString = 5000;  // "\nPicture\n..."
constexpr unsigned kFrameTitleString = 5001;  // "Fixture Frame\n..."

// Windows taken away wait for the event loop to delete them; outside a
// loop the tests delete them here.
inline void DeleteTakenWindows() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

using Trace = std::vector<std::string>;

class TraceDocument : public QzDocument
{
public:
    TraceDocument(Trace* trace, std::string name) : trace_(trace), name_(std::move(name)) {}
    ~TraceDocument() override { Note("deleted"); }

    bool OnNewDocument() override {
        Note("new");
        return QzDocument::OnNewDocument() && openAnswer;
    }
    bool OnOpenDocument(const QString& path) override {
        Note("open " + path.toStdString());
        return QzDocument::OnOpenDocument(path) && openAnswer;
    }
    bool SaveModified() override {
        Note("asked");
        return !IsModified() || saveAnswer;
    }
    void OnCloseDocument() override {
        Note("closed");
        QzDocument::OnCloseDocument();
    }

    const std::string& Name() const { return name_; }
    bool saveAnswer = true;  // what the user answers when asked to let it close
    bool openAnswer = true;  // whether making or reading it works

private:
    void Note(const std::string& what) { trace_->push_back(name_ + " " + what); }

    Trace* trace_;
    std::string name_;
};

class TraceView : public QzView
{
public:
    TraceView(Trace* trace, std::string name) : trace_(trace), name_(std::move(name)) {}

    void OnInitialUpdate() override {
        trace_->push_back(name_ + " initial update");
        QzView::OnInitialUpdate();
    }
    void OnActivateView(bool activate, QzView*, QzView*) override {
        trace_->push_back(name_ + (activate ? " activated" : " deactivated"));
    }
    const std::string& Name() const { return name_; }

private:
    Trace* trace_;
    std::string name_;
};

// An application with a shown main frame titled from the test module and one
// template that makes documents doc1, doc2, ... with views view1, view2, ...
// in plain child frames.
struct TraceWorld {
    Trace trace;
    QzResourceScope strings{FixtureModule()};
    QzApp app;
    QzMainFrame* main = nullptr;        // the application's
    QzDocTemplate* pictures = nullptr;  // the application's
    int documentsMade = 0;
    int viewsMade = 0;

    TraceWorld() {
        main = new QzMainFrame;
        main->LoadFrame(kFrameTitleString);
        app.SetMainWnd(main);
        main->resize(800, 600);
        main->show();
        pictures = new QzDocTemplate(
            kPictureDocString,
            [this] { return new TraceDocument(&trace, "doc" + std::to_string(++documentsMade)); },
            [] { return new QzChildFrame; },
            [this] { return new TraceView(&trace, "view" + std::to_string(++viewsMade)); });
        app.AddDocTemplate(pictures);
    }

    // A new document in a new, shown frame.
    TraceDocument* NewDocument() {
        return static_cast<TraceDocument*>(pictures->OpenDocumentFile(std::nullopt));
    }
    static TraceView* ViewOf(QzDocument* document, size_t index = 0) {
        return static_cast<TraceView*>(document->GetViews().at(index));
    }
    static QzChildFrame* FrameOf(QzDocument* document, size_t index = 0) {
        return document->GetViews().at(index)->GetParentFrame();
    }
};

}  // namespace ui_test
