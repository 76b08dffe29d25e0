/*
 * Drives QzXCatalogServer with stub server modules and checks it from two sides: the values it
 * returns, and the log in which each stub notes the calls that reached it. Reading a log also
 * empties it, so the tests read it once before a step to drop older entries and again after it to
 * see that step alone. An image key holds the catalog id above the low 16 bits and the image's
 * number within them.
 */
#include "platform/broker/QzXCatalogServer.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// The log of one loaded stub module, read through its own export.
std::string TakeStubLog(const char* module) {
    const std::string path = std::string(VP_BINARY_DIR) + "/" + module;
    // RTLD_NOLOAD finds the module only if it is already loaded, so this reaches the very instance
    // the broker uses and never brings one in. A successful call still adds a reference, which the
    // dlclose below gives back.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle) return "<not loaded>";
    auto take = reinterpret_cast<const char* (*)()>(::dlsym(handle, "StubTakeLog"));
    // The text belongs to the module, so it is copied into a string before the handle is closed.
    std::string log = take ? take() : "<no log>";
    ::dlclose(handle);
    return log;
}

void FireStubModified(const char* module, int32_t key) {
    const std::string path = std::string(VP_BINARY_DIR) + "/" + module;
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    // A failed ASSERT returns from this helper only; the calling test goes on.
    ASSERT_NE(handle, nullptr);
    auto fire = reinterpret_cast<void (*)(int32_t)>(::dlsym(handle, "StubFireModified"));
    ASSERT_NE(fire, nullptr);
    fire(key);
    ::dlclose(handle);
}

// The callback is a plain function pointer with no room for a context, so the keys go to one
// shared list. A test must clear it before use.
std::vector<int32_t>& ModifiedKeys() {
    static std::vector<int32_t> keys;
    return keys;
}

void RecordModified(int32_t key) { ModifiedKeys().push_back(key); }

constexpr const char* kStubA = "VelmoraStubServerA.so";
constexpr const char* kStubB = "VelmoraStubServerB.so";

}  // namespace

TEST(QzXCatalogServer, LoadsServersFromTheInstallFolderOnly) {
    // Of the three names only the first loads. The second is refused for carrying a path, and its
    // error comes first because errors keep the order of the names.
    QzXCatalogServer broker({kStubA, "../bin/" + std::string(kStubB), "missing.so"});
    ASSERT_EQ(broker.ServerCount(), 1);
    EXPECT_STREQ(broker.ServerType(0).GetText(), "Stub A");
    ASSERT_EQ(broker.LoadErrors().size(), 2u);
    EXPECT_NE(broker.LoadErrors()[0].find("not a plain file name"), std::string::npos);
}

TEST(QzXCatalogServer, GivesIdsOnceAndRoutesByIdAndKey) {
    QzXCatalogServer broker({kStubA, kStubB});
    ASSERT_EQ(broker.ServerCount(), 2);
    TakeStubLog(kStubA);
    TakeStubLog(kStubB);
    QzString a("Stub A"), b("Stub B"), nobody("Nobody"), here("/here"), refuse("refuse");

    const int first = broker.CreateSpecificCatalogOnLocation(&here, &a, 1);
    const int second = broker.CreateSpecificCatalogOnLocation(&here, &b, 0);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(TakeStubLog(kStubA), "create /here 1 1\n");
    EXPECT_EQ(TakeStubLog(kStubB), "create /here 2 0\n");
    // A refused create and an unknown type make no catalog; the refused id
    // is not given again.
    EXPECT_EQ(broker.CreateSpecificCatalogOnLocation(&refuse, &a, 0), kQzCSNoCatalog);
    EXPECT_EQ(broker.CreateSpecificCatalogOnLocation(&here, &nobody, 0), kQzCSNoCatalog);
    broker.DoneWithCatalog(first);
    const int third = broker.CreateSpecificCatalogOnLocation(&here, &a, 0);
    // Ids are counted across the servers: 1 went to Stub A, 2 to Stub B and 3 to the refused
    // create. The unknown type used none and closing 1 did not free it, so the next is 4.
    EXPECT_EQ(third, 4);
    TakeStubLog(kStubA);

    // Calls by id and by key reach the owner only.
    EXPECT_EQ(broker.NumberOfImages(second), 2);
    QzString name;
    // With third at 4 the key is 4 * 65536 + 1 = 262145, and the upper part alone picks the
    // server.
    EXPECT_EQ(broker.ImageFileName(third << 16 | 1, &name), 0);
    EXPECT_STREQ(name.GetText(), "Stub A");
    EXPECT_EQ(broker.ImageFileName(second << 16, &name), 0);
    EXPECT_STREQ(name.GetText(), "Stub B");
    EXPECT_EQ(TakeStubLog(kStubA), "name " + std::to_string(third << 16 | 1) + "\n");
    EXPECT_EQ(TakeStubLog(kStubB), "count 2\nname " + std::to_string(second << 16) + "\n");

    // Unknown ids and keys, and ids closed, answer the defaults and reach
    // no server.
    EXPECT_EQ(broker.NumberOfImages(first), 0);
    EXPECT_EQ(broker.ImageKeys(99), nullptr);
    // The name still holds "Stub B" from the call above, so the empty text shows that a failed
    // lookup clears it.
    EXPECT_EQ(broker.ImageFileName(99 << 16, &name), kQzCSFailed);
    EXPECT_STREQ(name.GetText(), "");
    EXPECT_EQ(broker.ImageDocFile(first << 16), nullptr);
    EXPECT_EQ(broker.ImageKeyToImageIndex(99 << 16 | 5), 99 << 16 | 5);
    EXPECT_EQ(broker.ImageDelete(third << 16), kQzCSFailed);  // the stub has no such export
    EXPECT_EQ(TakeStubLog(kStubA), "");
    EXPECT_EQ(TakeStubLog(kStubB), "");

    // Several keys: each server gets its own, in order.
    int32_t keys[] = {third << 16 | 1, second << 16, third << 16};
    // The keys alternate between the servers, yet Stub A gets both of its own in a single delete,
    // not one call for each run.
    EXPECT_EQ(broker.ImageDeleteMultiple(keys, 3), 0);
    EXPECT_EQ(TakeStubLog(kStubA), "delete " + std::to_string(third << 16 | 1) + " " +
                                       std::to_string(third << 16) + "\n");
    EXPECT_EQ(TakeStubLog(kStubB), "delete " + std::to_string(second << 16) + "\n");
}

// A server reads the count of one delete as 16 bits: more keys than that
// reach it in pieces it can count, every key once and in order.
// A server's catalogs end through its own export before the server is
// unloaded, not from its destructors under the loader's lock.
TEST(QzXCatalogServer, EndsTheCatalogsStillOpenBeforeUnloadingTheirServer) {
    void* kept = nullptr;
    {
        QzXCatalogServer broker({kStubA});
        ASSERT_EQ(broker.ServerCount(), 1);
        // Held once more here, so its log outlives the broker.
        kept =
            ::dlopen((std::string(VP_BINARY_DIR) + "/" + kStubA).c_str(), RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(kept, nullptr);
        QzString a("Stub A"), here("/here");
        const int open = broker.CreateSpecificCatalogOnLocation(&here, &a, 0);
        const int closed = broker.CreateSpecificCatalogOnLocation(&here, &a, 0);
        // Closing the second catalog and then emptying the log leaves only catalog 1 to be ended,
        // so a second "done" line would show up below.
        broker.DoneWithCatalog(closed);
        TakeStubLog(kStubA);
        EXPECT_EQ(open, 1);
    }
    EXPECT_EQ(TakeStubLog(kStubA), "done 1\n");
    ::dlclose(kept);
}

TEST(QzXCatalogServer, ManyDeletesReachTheServerInPiecesItCanCount) {
    QzXCatalogServer broker({kStubA});
    QzString a("Stub A"), here("/here");
    const int catalog = broker.CreateSpecificCatalogOnLocation(&here, &a, 0);
    ASSERT_GT(catalog, 0);
    std::vector<int32_t> keys;
    // The mask keeps the image number from spilling into the id. From i = 65536 on the numbers
    // start again at 0, so the last 4464 keys are duplicates, and these must be delivered as well.
    for (int32_t i = 0; i < 70000; ++i) keys.push_back(catalog << 16 | (i & 0xFFFF));
    // This drops the create line, as the loop below accepts nothing but deletes.
    TakeStubLog(kStubA);
    EXPECT_EQ(broker.ImageDeleteMultiple(keys.data(), int(keys.size())), 0);
    std::vector<size_t> pieces;
    std::vector<int32_t> delivered;
    std::istringstream log(TakeStubLog(kStubA));
    for (std::string line; std::getline(log, line);) {
        std::istringstream words(line);
        std::string call;
        words >> call;
        ASSERT_EQ(call, "delete");
        const size_t before = delivered.size();
        for (int32_t key; words >> key;) delivered.push_back(key);
        pieces.push_back(delivered.size() - before);
    }
    // 32767 is the largest signed 16-bit count, and 70000 - 2 * 32767 leaves 4466 for the last
    // piece.
    EXPECT_EQ(pieces, (std::vector<size_t>{32767, 32767, 4466}));
    EXPECT_EQ(delivered, keys);
}

TEST(QzXCatalogServer, CallbacksReachEveryServer) {
    QzXCatalogServer broker({kStubA, kStubB});
    ModifiedKeys().clear();
    broker.SetModifiedCallback(&RecordModified);
    // No catalog is open here, so the keys are passed on without a check of their ids.
    FireStubModified(kStubA, 0x10001);
    FireStubModified(kStubB, 0x20002);
    EXPECT_EQ(ModifiedKeys(), (std::vector<int32_t>{0x10001, 0x20002}));
    broker.SetModifiedCallback(nullptr);
    FireStubModified(kStubA, 0x10003);
    EXPECT_EQ(ModifiedKeys().size(), 2u);
}

TEST(QzXCatalogServer, ConnectionAnswersInTheCallersSense) {
    QzXCatalogServer broker({kStubA, kStubB});
    QzString a("Stub A"), b("Stub B"), nobody("Nobody");
    // The result is nonzero while the connection stands and 0 once it is reported lost. The report
    // touches only the named server, and an unknown type answers 0.
    EXPECT_NE(broker.IsConnectionToDataLost(&a), 0);
    broker.ConnectionToDataLost(&a);
    EXPECT_EQ(broker.IsConnectionToDataLost(&a), 0);
    EXPECT_NE(broker.IsConnectionToDataLost(&b), 0);
    EXPECT_EQ(broker.IsConnectionToDataLost(&nobody), 0);
}
