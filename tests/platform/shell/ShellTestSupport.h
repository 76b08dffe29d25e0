// What the file-operation tests share: a disk that fails on request, a
// prompter that answers from a script, and a content ledger that proves no
// file was lost.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QString>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/shell/QzShellPrompter.h"
#include "platform/shell/QzShellSystem.h"
#include "tests/support/TestTempDir.h"

// The disk with faults switched on by the test.
class FaultyDisk : public QzShellSystem
{
public:
    int failWriteAt = 0;            // the N-th write (from 1) finds no space
    bool crossDevice = false;       // a rename between two folders crosses file systems
    bool refuseRenames = false;     // every rename is refused (EACCES)
    bool noReplaceMissing = false;  // the file system has no no-replace rename (EINVAL)
    bool noTrash = false;           // the trash cannot be used
    bool refuseUnlink = false;      // removing a file is refused (EACCES)
    bool failSync = false;          // syncing a folder fails (EIO)
    int writes = 0;
    // The unlinks and folder syncs in order: "unlink PATH", "sync PATH".
    std::vector<std::string> calls;

    ssize_t Write(int fd, const void* buffer, size_t count) override {
        if (++writes == failWriteAt) {
            errno = ENOSPC;
            return -1;
        }
        return QzShellSystem::Write(fd, buffer, count);
    }
    int RenameNoReplace(const char* from, const char* to) override {
        if (int refused = Refused(from, to)) return refused;
        if (noReplaceMissing) {
            errno = EINVAL;
            return -1;
        }
        return QzShellSystem::RenameNoReplace(from, to);
    }
    int Rename(const char* from, const char* to) override {
        if (int refused = Refused(from, to)) return refused;
        return QzShellSystem::Rename(from, to);
    }
    int Unlink(const char* path) override {
        calls.push_back(std::string("unlink ") + path);
        if (refuseUnlink) {
            errno = EACCES;
            return -1;
        }
        return QzShellSystem::Unlink(path);
    }
    int SyncFolder(const char* path) override {
        calls.push_back(std::string("sync ") + path);
        if (failSync) {
            errno = EIO;
            return -1;
        }
        return QzShellSystem::SyncFolder(path);
    }
    bool MoveToTrash(const std::string& path) override {
        return !noTrash && QzShellSystem::MoveToTrash(path);
    }

private:
    int Refused(const char* from, const char* to) {
        namespace fs = std::filesystem;
        if (refuseRenames) {
            errno = EACCES;
            return -1;
        }
        if (crossDevice && fs::path(from).parent_path() != fs::path(to).parent_path()) {
            errno = EXDEV;
            return -1;
        }
        return 0;
    }
};

// Answers every question with answer; cancels before step cancelAt.
class ScriptedPrompter : public QzShellPrompter
{
public:
    bool answer = false;
    int cancelAt = -1;
    std::vector<std::string> asked;

    bool Ask(Question, const std::string& path) override {
        asked.push_back(path);
        return answer;
    }
    bool Continue(int step) override { return step != cancelAt; }
};

// Points $HOME and $XDG_DATA_HOME at a private folder, so the desktop trash
// of the test lies in it; the old values come back afterwards.
class TestTrashHome
{
public:
    TestTrashHome() {
        for (const char* name : {"HOME", "XDG_DATA_HOME"}) {
            const char* old = ::getenv(name);
            m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        }
        ::setenv("HOME", m_dir.path().c_str(), 1);
        ::setenv("XDG_DATA_HOME", (m_dir.path() + "/data").c_str(), 1);
        std::filesystem::create_directories(m_dir.path() + "/data");
    }
    ~TestTrashHome() {
        for (auto& [name, value] : m_saved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }
    const std::string& path() const { return m_dir.path(); }
    std::string Trash() const { return m_dir.path() + "/data/Trash"; }

private:
    TestTempDir m_dir;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

inline std::string Sha256OfFile(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex().toStdString();
}

inline void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// {path -> SHA-256} of the files under a folder and in the trash, taken
// before a case; after it, every file must still be at its path with its
// bytes, or in the trash with an info file that names that path.
class ContentLedger
{
public:
    void Record(const std::string& root, const std::string& trash) {
        m_trash = trash;
        m_files = Hashes(root);
        for (auto& entry : TrashedFiles()) m_files.insert(entry);
    }

    // The original paths of the files in the trash, with their hashes, as
    // the trash's info files name them.
    std::map<std::string, std::string> TrashedFiles() const {
        namespace fs = std::filesystem;
        std::map<std::string, std::string> result;
        std::error_code ec;
        if (!fs::is_directory(m_trash + "/files", ec)) return result;
        for (const auto& top : fs::directory_iterator(m_trash + "/files")) {
            std::string name = top.path().filename();
            std::string original = OriginalPath(m_trash + "/info/" + name + ".trashinfo");
            if (original.empty()) continue;  // no valid info: not restorable
            if (top.is_directory()) {
                for (auto& [path, hash] : Hashes(top.path()))
                    result[original + path.substr(top.path().string().size())] = hash;
            } else {
                result[original] = Sha256OfFile(top.path());
            }
        }
        return result;
    }

    // The recorded files that are neither in place with their bytes nor in
    // the trash, leaving out those the user agreed to overwrite or delete;
    // a file moved on purpose must be at its new path (moved: old -> new).
    std::vector<std::string> Lost(const std::set<std::string>& consented = {},
                                  const std::map<std::string, std::string>& moved = {}) const {
        std::vector<std::string> lost;
        auto trashed = TrashedFiles();
        for (const auto& [path, hash] : m_files) {
            if (consented.count(path)) continue;
            auto to = moved.find(path);
            if (Sha256OfFile(to == moved.end() ? path : to->second) == hash) continue;
            auto it = trashed.find(path);
            if (it != trashed.end() && it->second == hash) continue;
            lost.push_back(path);
        }
        return lost;
    }

    // The Path= of a valid info file, percent-decoded; empty when invalid.
    static std::string OriginalPath(const std::string& info) {
        std::ifstream in(info);
        std::string line;
        bool header = false, date = false;
        std::string path;
        while (std::getline(in, line)) {
            if (line == "[Trash Info]") header = true;
            if (line.rfind("Path=", 0) == 0) path = PercentDecoded(line.substr(5));
            if (line.rfind("DeletionDate=", 0) == 0) date = true;
        }
        return header && date ? path : std::string();
    }

private:
    // Decodes %XX; a '%' not followed by two hex digits stays as it is (Qt
    // 6.4 writes the path without encoding it).
    static std::string PercentDecoded(const std::string& text) {
        std::string out;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '%' && i + 2 < text.size() &&
                std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
                std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
                out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                out += text[i];
            }
        }
        return out;
    }

    static std::map<std::string, std::string> Hashes(const std::string& root) {
        namespace fs = std::filesystem;
        std::map<std::string, std::string> result;
        for (const auto& entry : fs::recursive_directory_iterator(root))
            if (entry.is_regular_file()) result[entry.path()] = Sha256OfFile(entry.path());
        return result;
    }

    std::string m_trash;
    std::map<std::string, std::string> m_files;
};
