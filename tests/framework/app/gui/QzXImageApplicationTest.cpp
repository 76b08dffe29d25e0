// The image application: the tiled memory's budget and spill limits, its
// spill folder on disk, start-up ending when there is no room to spill,
// recently used filters and the zoom steps.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "framework/controls/QzMessageBox.h"
#include "framework/services/QzXFilterRegistry.h"
#include "imagefiles/docfiles/QzXFileManagerList.h"
#include "tests/framework/support/ImageAppTestSupport.h"
#include "tests/platform/ui/gui/UiTestSupport.h"
#include "tests/support/TestEnvVar.h"
#include "tests/support/TestTempDir.h"

using image_app_test::FakeMachineApp;

TEST(QzXImageApplicationPlan, BudgetAndSpillLimitsFollowMemoryAndFreeSpace) {
    constexpr uint64_t MB = 1 << 20, KB = 1 << 10;
    struct Case {
        // Both inputs are in bytes, while the plan's results are in KB.
        uint64_t physical, freeSpace;
        uint64_t budgetKB, reserveKB, spillKB;
        // Enough space does not require room for the spill file itself: with 1024 KB free the
        // reserve takes everything and spill is 0, yet the plan passes, while 800 KB fails. With
        // 6000 KB free the reserve takes 4096 and 6000 - 4096 = 1904 KB are left to spill.
        bool enough;
    };
    // budget = (physical x 7 / 10) / 1024 - 2560, at least 3072 KB, no
    // ceiling; reserve = min(free, 4096); spill = min(4096, free - reserve).
    const Case cases[] = {
        {64 * MB, 1000 * MB, 43315, 4096, 4096, true},      // 46976204 / 1024 - 2560
        {128 * MB, 1000 * MB, 89190, 4096, 4096, true},     // above the old 65535 KB limit
        {4 * MB, 1000 * MB, 3072, 4096, 4096, true},        // 2867 - 2560 = 307: the minimum
        {0, 1000 * MB, 3072, 4096, 4096, true},             // unknown memory
        {8192 * MB, 1000 * MB, 5869465, 4096, 4096, true},  // 6012954214 / 1024 - 2560
        {64 * MB, 6000 * KB, 43315, 4096, 1904, true},
        {64 * MB, 3000 * KB, 43315, 3000, 0, true},
        {64 * MB, 1024 * KB, 43315, 1024, 0, true},
        {64 * MB, 800 * KB, 43315, 800, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.physical) + " bytes, " + std::to_string(c.freeSpace) +
                     " free");
        const QzTiledMemoryPlan plan =
            QzXImageApplication::PlanTiledMemory(c.physical, c.freeSpace);
        EXPECT_EQ(plan.budgetKB, c.budgetKB);
        EXPECT_EQ(plan.reserveKB, c.reserveKB);
        EXPECT_EQ(plan.spillKB, c.spillKB);
        EXPECT_EQ(plan.enoughSpace, c.enough);
    }
}

class QzXImageApplicationTest : public ::testing::Test
{
protected:
    void SetUp() override {
        ui_test::EnsureUiApplication();
        ::setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
        ::setenv("XDG_CACHE_HOME", cache_.path().c_str(), 1);
        // Collects the message texts and answers Ok at once, so no box opens and waits for a user.
        QzSetMessageBoxHandler([this](const QzMessageBoxRequest& r) {
            shown_.push_back(r.text);
            return QMessageBox::Ok;
        });
    }
    void TearDown() override {
        // The handler holds a pointer to this fixture, so it is removed before the fixture is
        // destroyed.
        QzSetMessageBoxHandler({});
        ::unsetenv("XDG_CACHE_HOME");
        ui_test::DeleteTakenWindows();
    }

    TestTempDir config_;
    TestTempDir cache_;
    // As a member this is in force before SetUp runs and until after TearDown, so it covers the
    // whole life of each application made in a test body.
    QzResourceScope strings_{ui_test::ProgramModule()};
    std::vector<QString> shown_;
};

TEST_F(QzXImageApplicationTest, TheSpillFileGoesToAPrivateFolderInTheCache) {
    FakeMachineApp app;
    // The shift turns KB into bytes. 6000 KB is the plan's row with a spill limit of 1904 KB, and
    // the values below are that row's results times 1024, because the manager is given bytes.
    app.freeBytes = 6000 << 10;
    ASSERT_TRUE(app.InitInstance());
    EXPECT_EQ(app.startedBudget, 43315ull * 1024);
    EXPECT_EQ(app.startedSpill.sizeBytes, 1904ull * 1024);
    EXPECT_EQ(app.startedSpill.reserveBytes, 4096ull * 1024);
    // A copy of the path, since it is needed again after ExitInstance.
    const std::string folder = app.startedSpill.folder;
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix. The rest of the folder's name differs from run to run.
    EXPECT_EQ(folder.rfind(cache_.path() + "/velmora-pixenta/spill-", 0), 0u) << folder;
    struct stat info {
    };
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    // The mask keeps the permission bits alone; 0700 leaves the folder to its owner.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(TmmIsStarted());
    app.ExitInstance();
    EXPECT_FALSE(TmmIsStarted());
    EXPECT_FALSE(std::filesystem::exists(folder)) << "the folder goes with the program";
}

TEST_F(QzXImageApplicationTest, StartUpRegistersJpegTiffAndBmpInThatOrder) {
    FakeMachineApp app;
    app.freeBytes = 6000 << 10;
    ASSERT_TRUE(app.InitInstance());
    QzXFileKindList* kinds = app.GetFileManagerList()->ListKinds(0xFFFFFFFF);
    ASSERT_NE(kinds, nullptr);
    const std::vector<std::pair<uint32_t, std::string>> expected = {
        {0x1000C, ".jpg"}, {0x10001, ".tif"}, {0x10008, ".bmp"}};
    std::vector<std::pair<uint32_t, std::string>> registered;
    for (int i = 0; i < int(expected.size()); ++i)
        registered.emplace_back(QzXFileManagerList::KindAt(kinds, i),
                                QzXFileManagerList::ExtensionAt(kinds, i).GetText());
    // The kinds and extensions were copied into the vector above, so the list can go now.
    // FreeKindList needs the list object and therefore comes before the delete, which is the
    // caller's to do.
    QzXFileManagerList::FreeKindList(kinds);
    delete kinds;
    EXPECT_EQ(registered, expected);
    // The loop reads just as many entries as are expected, so this count is what would show a
    // fourth kind.
    EXPECT_EQ(app.GetFileManagerList()->GetCount(), 3);
    app.ExitInstance();
}

TEST_F(QzXImageApplicationTest, WithoutRoomToSpillStartUpEndsWithTheMessage) {
    FakeMachineApp app;
    // 800 KB is the amount that the plan calls too little. The manager must then not be started at
    // all, which the count of 0 start calls shows.
    app.freeBytes = 800 << 10;
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(app.startCalls, 0);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0],
              QStringLiteral("There is not enough free disk space for the picture memory. Free "
                             "some space and start the program again. (-6001)"));
    EXPECT_FALSE(TmmIsStarted());
}

TEST_F(QzXImageApplicationTest, AManagerThatDoesNotStartEndsStartUp) {
    struct Refusing : FakeMachineApp {
        // Any result but the one for success would do; what matters is that start-up gives up
        // before it makes the filter registry.
        int InitializeTiledMemory(uint64_t, const QzTmmSpillFileSpec&) override { return 9; }
    } refusing;
    EXPECT_FALSE(refusing.InitInstance());
    EXPECT_EQ(refusing.GetFilterRegistry(), nullptr);
}

// The spill folder's parent: the cache folder, else the home folder's
// cache, the home folder taken from the user database when $HOME is unset;
// never a shared folder such as /tmp.
TEST_F(QzXImageApplicationTest, TheSpillParentIsInTheCacheOrTheHomeFromTheUserDatabase) {
    struct passwd* user = ::getpwuid(::geteuid());
    ASSERT_NE(user, nullptr);
    // getpwuid returns a pointer to storage that a later call may overwrite, so the folder is
    // copied before SpillParentFolder runs.
    const std::string home = user->pw_dir;
    struct Case {
        const char* why;
        const char* cache;  // nullptr: unset
        const char* home;   // nullptr: unset
        std::string parent;
    };
    // An empty HOME counts like an unset one and leads to the user database. Where that home is
    // the root folder, the expected path is "/.cache/..." with one slash and not two, hence the
    // test for "/".
    const Case cases[] = {
        {"the cache folder", "/c/cache", "/h", "/c/cache/velmora-pixenta"},
        {"a relative cache folder is passed over", "cache", "/h", "/h/.cache/velmora-pixenta"},
        {"no cache folder", nullptr, "/h", "/h/.cache/velmora-pixenta"},
        {"no home either", nullptr, nullptr,
         (home == "/" ? std::string() : home) + "/.cache/velmora-pixenta"},
        {"an empty home", nullptr, "",
         (home == "/" ? std::string() : home) + "/.cache/velmora-pixenta"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Optionals let each case choose at run time between setting and unsetting a variable.
        // They are destroyed at the end of the round, before the next case puts its own values in
        // place.
        std::optional<ScopedEnvVar> cacheVar, homeVar;
        if (c.cache)
            cacheVar.emplace("XDG_CACHE_HOME", c.cache);
        else
            cacheVar.emplace("XDG_CACHE_HOME", ScopedEnvVar::Unset{});
        if (c.home)
            homeVar.emplace("HOME", c.home);
        else
            homeVar.emplace("HOME", ScopedEnvVar::Unset{});
        EXPECT_EQ(QzXImageApplication::SpillParentFolder(), c.parent);
    }
}

// Where the spill folder's parent could be changed by somebody else (here a
// cache folder open to all, holding a link to another folder), start-up
// ends with the message naming it, and nothing is made or changed where
// the link leads.
TEST_F(QzXImageApplicationTest, ASpillParentThatIsNotPrivateEndsStartUpAndTouchesNothing) {
    TestTempDir shared;
    TestTempDir victim;
    // The modes are set with chmod because the umask does not limit it, as it would the mode given
    // when a folder is created.
    ASSERT_EQ(::chmod(shared.path().c_str(), 0777), 0);
    ASSERT_EQ(::chmod(victim.path().c_str(), 0755), 0);
    // The link bears the name that the application gives its spill parent, so start-up finds a
    // link where it expects a folder of its own.
    ASSERT_EQ(::symlink(victim.path().c_str(), (shared.path() + "/velmora-pixenta").c_str()), 0);
    // Replaces the fixture's cache folder for this test, so the application looks into the shared
    // one.
    ScopedEnvVar cache("XDG_CACHE_HOME", shared.path());
    FakeMachineApp app;
    app.freeBytes = 6000 << 10;
    EXPECT_FALSE(app.InitInstance());
    const QString expected =
        QStringLiteral("The folder for the picture memory, ") +
        QString::fromStdString(shared.path()) +
        QStringLiteral(
            "/velmora-pixenta, cannot be made private to you: it must be a folder of "
            "yours that only you can open, not a link, and no other user may be able "
            "to replace it. Set HOME or XDG_CACHE_HOME to a folder of yours and start "
            "the program again.");
    ASSERT_EQ(shown_.size(), 1u);
    // Compared as standard strings, which GoogleTest prints as readable text when they differ.
    EXPECT_EQ(shown_[0].toStdString(), expected.toStdString());
    EXPECT_FALSE(TmmIsStarted());
    struct stat info {
    };
    ASSERT_EQ(::stat(victim.path().c_str(), &info), 0);
    // Making a folder private through the link would have turned 0755 into 0700 here. The wider
    // mask covers the set-id and sticky bits as well.
    EXPECT_EQ(info.st_mode & 07777, 0755u);
    EXPECT_TRUE(std::filesystem::is_empty(victim.path()));
}

TEST_F(QzXImageApplicationTest, SpillFoldersOfEndedRunsAreRemovedAtStart) {
    const std::string parent = QzXImageApplication::SpillParentFolder();
    std::filesystem::create_directories(parent);
    const pid_t child = ::fork();
    // The child leaves through _exit, so it neither runs the test program's exit handlers nor
    // writes out buffered output a second time.
    if (child == 0) ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);  // its pid now names no process
    const std::string ended = parent + "/spill-" + std::to_string(child) + "-AbCdEf";
    // The parent of the test program is another process that is still running, so a folder with
    // its id has to stay.
    const std::string running = parent + "/spill-" + std::to_string(::getppid()) + "-GhIjKl";
    // Lacks the name pattern of a spill folder, so it must stay whatever else is cleared away.
    const std::string other = parent + "/notes";
    // The inner folder makes each of them non-empty, so the removal has to take the contents
    // along.
    for (const std::string& folder : {ended, running, other})
        std::filesystem::create_directories(folder + "/inner");
    EXPECT_EQ(QzXImageApplication::RemoveLeftoverSpillFolders(parent), 1);
    EXPECT_FALSE(std::filesystem::exists(ended));
    EXPECT_TRUE(std::filesystem::exists(running));
    EXPECT_TRUE(std::filesystem::exists(other));
}

TEST_F(QzXImageApplicationTest, RecentFiltersKeepTheLastOnesOldestFirst) {
    FakeMachineApp app;
    // Before InitRecentFilters there is no entry at index 0, and the call must simply return 0.
    EXPECT_EQ(app.GetRecentFilter(0, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(app.InitRecentFilters(4), 1);
    // Five entries go into a list of four, so 101, the oldest, drops out. Each data block is
    // handed over with its entry and is not freed by the test.
    for (unsigned id = 1; id <= 5; ++id) app.AddRecentFilter(100 + id, 200 + id, new uint8_t[4]);
    auto ids = [&] {
        std::vector<unsigned> out;
        for (int i = 0; i < app.GetRecentFilterCount(); ++i) {
            unsigned id = 0;
            app.GetRecentFilter(i, &id, nullptr, nullptr);
            out.push_back(id);
        }
        return out;
    };
    EXPECT_EQ(ids(), (std::vector<unsigned>{102, 103, 104, 105}));
    // Index 0 is the oldest entry. Moving it to the end makes 102 the newest, the last one that
    // further additions would push out.
    app.MoveRecentFilterToEnd(0);
    EXPECT_EQ(ids(), (std::vector<unsigned>{103, 104, 105, 102}));
    // With four entries the valid indexes are 0 to 3, so -1 and 4 lie just outside. The 7 shows
    // that a refused call leaves the caller's variable alone.
    unsigned untouched = 7;
    EXPECT_EQ(app.GetRecentFilter(-1, &untouched, nullptr, nullptr), 0);
    EXPECT_EQ(app.GetRecentFilter(4, &untouched, nullptr, nullptr), 0);
    EXPECT_EQ(untouched, 7u);
}

namespace {
// The overrides do no work; the class exists to count in its destructor how often the filter is
// deleted.
class CountedFilter : public QzXImageFilter
{
public:
    explicit CountedFilter(int* deletions) : deletions_(deletions) {}
    ~CountedFilter() override { ++*deletions_; }
    int Execute() override { return 0; }
    int IsApplicable(QzXImage*, int) override { return 1; }
    void SetSource(QzXImage*, const QzRect*) override {}
    void SetTarget(QzXImage*, const QzRect*) override {}

private:
    int* deletions_;
};
}  // namespace

TEST_F(QzXImageApplicationTest, FiltersAreFoundByEitherIdAndDeletedOnce) {
    FakeMachineApp app;
    int deletions = 0;
    auto* registry = new QzXFilterRegistry;
    auto* shared = new CountedFilter(&deletions);
    registry->Add(shared, 500, 32800, 32801);
    // The registry now holds the same pointer twice, so deleting entry by entry without regard to
    // that would free the filter two times.
    registry->Add(shared, 501, 32802, 0);  // one filter behind two commands
    app.SetFilterRegistry(registry);
    // The start value -5 is none of the expected results, so each check proves that the lookup
    // wrote the variable.
    int second = -5, name = -5;
    // 32801 is the entry's second command id, so the flag is 1, while 32802 is a first id and
    // gives 0. An unknown id returns null and sets the name to -1.
    EXPECT_EQ(app.LookupFilter(32801, &second, &name), shared);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(name, 500);
    EXPECT_EQ(app.LookupFilter(32802, &second, &name), shared);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(app.LookupFilter(1, &second, &name), nullptr);
    EXPECT_EQ(name, -1);
    // Deletes the filters and lets go of the registry too, so the test frees neither.
    app.DeleteFilters();
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(app.GetFilterRegistry(), nullptr);
}

TEST_F(QzXImageApplicationTest, ZoomStepsRunFromEightToOneEighth) {
    FakeMachineApp app;
    ASSERT_EQ(app.InitZoomSteps(), 1);
    const QzXZoomConfig& zoom = app.GetZoomConfig();
    // Fifteen steps put 1:1 in the middle, at index 7, with seven enlarging steps before it and
    // seven reducing ones after it.
    ASSERT_EQ(zoom.GetStepCount(), 15);
    EXPECT_EQ(zoom.GetSteps()[0].numerator, 8);
    EXPECT_EQ(zoom.GetSteps()[7].numerator, 1);
    EXPECT_EQ(zoom.GetSteps()[7].denominator, 1);
    EXPECT_EQ(zoom.GetSteps()[14].denominator, 8);
    EXPECT_EQ(zoom.GetKeepCentre(), 1);
}
