// Status codes of the movie writers, the values the movie code has always
// answered with: 0 for success, negative for failures.
#pragma once

constexpr int kQzMovieOk = 0;
constexpr int kQzMovieCancelled = -1;    // the progress's cancel request
constexpr int kQzMovieIoError = -36;     // a read or write of a movie file failed
constexpr int kQzMovieNotFound = -43;    // the file is not there
constexpr int kQzMovieFull = -44;        // the volume or file is locked or full
constexpr int kQzMovieParamError = -50;  // no movie, no track of the kind asked for
constexpr int kQzMovieNoMemory = -108;
