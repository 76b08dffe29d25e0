// The window a movie is shown in: the movie window implements it. The movie
// wrapper sets its title to the movie's file name, sizes it to the movie
// and its controller, and hands it every new picture to show.
#pragma once

#include <QString>

struct QzMovieFrame;

class QzMovieHost
{
public:
    virtual ~QzMovieHost() = default;
    virtual void SetMovieTitle(const QString& title) = 0;
    // Sizes the window's movie area, without repainting.
    virtual void SizeToMovie(int width, int height) = 0;
    // Shows or hides the player controls.
    virtual void ShowController(bool visible) = 0;
    // The picture at the movie's current time, after a step or a jump.
    virtual void ShowPicture(const QzMovieFrame& frame) = 0;
};
