// One picture of a slide show: binds a picture document file, prepares a
// copy no larger than the screen and paints it through a transition. The
// slides form a doubly linked list owned by their show.
#pragma once

#include <cstdint>

#include "core/base/QzRect.h"
#include "core/base/QzString.h"

class QzXImage;
class QzXImageDocFile;
class QzXSlideShow;

class QzXSlide
{
public:
    QzXSlide() = default;
    virtual ~QzXSlide();
    QzXSlide(const QzXSlide&) = delete;
    QzXSlide& operator=(const QzXSlide&) = delete;

    virtual void SetNext(QzXSlide* slide) { m_next = slide; }
    virtual void SetPrev(QzXSlide* slide) { m_prev = slide; }
    virtual void SetShow(QzXSlideShow* show) { m_show = show; }
    virtual QzXSlide* GetNext() const { return m_next; }
    virtual QzXSlide* GetPrev() const { return m_prev; }
    virtual QzXSlideShow* GetShow() const { return m_show; }
    // Keeps the file (not owned) and looks for its sound clip.
    virtual void SetPicture(QzXImageDocFile* file);
    virtual QzXImageDocFile* GetPicture() const { return m_file; }
    virtual void Release() { Unload(); }
    // -2 uses the show's transition, 0 its interval.
    virtual void SetTransition(int type) { m_transition = type; }
    virtual void SetInterval(int16_t seconds) { m_interval = seconds; }
    virtual int GetTransition() const;
    virtual int16_t GetInterval() const;
    // Reads the picture and reduces it to the screen; 0, 11 without a file,
    // 2 out of memory, or the failed picture operation's code.
    virtual int Load();
    virtual void Unload();
    virtual void FillBackground(const QzRect& rect);
    // Paints the picture over the last one through the transition; 0, 11
    // without a display or picture, or Load's code.
    virtual int Draw();
    virtual int HasSound() const { return m_hasSound; }
    virtual const QzString& GetSoundPath() const { return m_soundPath; }

    // The prepared picture, null until Load.
    QzXImage* GetPrepared() const { return m_prepared; }

    // The size a picture of width x height is shown at on a screen: reduced
    // to fit with its aspect kept, never enlarged.
    static void FitToScreen(int screenWidth, int screenHeight, int& width, int& height);

private:
    QzXSlide* m_next = nullptr;
    QzXSlide* m_prev = nullptr;
    QzXSlideShow* m_show = nullptr;
    QzXImageDocFile* m_file = nullptr;
    QzXImage* m_prepared = nullptr;  // owned
    QzString m_soundPath;
    int m_hasSound = 0;
    int m_transition = -2;
    int16_t m_interval = 0;
};
