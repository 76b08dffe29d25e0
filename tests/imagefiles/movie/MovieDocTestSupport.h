// Helpers the movie document tests share.
#pragma once

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "imagefiles/files/QzXDiskFile.h"
#include "imagefiles/movie/QzXQuickTimeDocFile.h"

namespace MovieDocTest {

// Sets TZ for the scope, and puts the old value back after.
class TimeZoneScope
{
public:
    explicit TimeZoneScope(const char* zone) {
        const char* old = std::getenv("TZ");
        m_had = old != nullptr;
        if (old) m_old = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~TimeZoneScope() {
        if (m_had)
            ::setenv("TZ", m_old.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    TimeZoneScope(const TimeZoneScope&) = delete;
    TimeZoneScope& operator=(const TimeZoneScope&) = delete;

private:
    bool m_had = false;
    std::string m_old;
};

// A movie document over the disk file at path.
inline std::unique_ptr<QzXQuickTimeDocFile> MovieDoc(const std::string& path) {
    std::unique_ptr<QzXQuickTimeDocFile> doc(
        static_cast<QzXQuickTimeDocFile*>(QzXQuickTimeDocFile::CreateQzXQuickTimeDocFile()));
    QzXDiskFile file(path.c_str());
    doc->AttachFile(&file);
    return doc;
}

}  // namespace MovieDocTest
