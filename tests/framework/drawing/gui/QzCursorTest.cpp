// The cursor codes: the system shapes, the program's own shapes with their
// second ids, the arrow as no override at all, and the code answered back.
#include "framework/drawing/QzCursor.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <map>
#include <optional>
#include <vector>

#include "tests/framework/support/DrawingTestSupport.h"

namespace {

class CursorCodesTest : public ::testing::Test
{
protected:
    void SetUp() override { drawing_test::EnsureApplication(); }
    void TearDown() override {
        QzSetCursor(kQzCursorNormal);
        QzSetCursorLoader(nullptr);
    }
    // The shape shown now; nothing when no override cursor is set.
    static std::optional<Qt::CursorShape> Shown() {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        return cursor ? std::optional<Qt::CursorShape>(cursor->shape()) : std::nullopt;
    }
};

TEST_F(CursorCodesTest, SystemShapes) {
    const struct Case {
        int code;
        std::optional<Qt::CursorShape> want;
    } cases[] = {
        {1, Qt::WaitCursor},  // without a shape of the program's own
        {10, Qt::CrossCursor},
        {23, Qt::IBeamCursor},
        {30, Qt::SizeBDiagCursor},
        {31, Qt::SizeVerCursor},
        {32, Qt::SizeFDiagCursor},
        {33, Qt::SizeHorCursor},
        {35, Qt::SizeAllCursor},
        // The arrow: the windows' own cursors show.
        {0, std::nullopt},
        {2, std::nullopt},  // the program's shape is missing
        {25, std::nullopt},
        {50, std::nullopt},
        {84, std::nullopt},
        {-1, std::nullopt},
    };
    for (const Case& c : cases) {
        QzSetCursor(c.code);
        EXPECT_EQ(Shown(), c.want) << "code " << c.code;
    }
    // However many codes were set in a row, the normal cursor takes the
    // override away at once: the manager changes its one entry.
    QzSetCursor(10);
    QzSetCursor(23);
    QzSetCursor(1);
    QzSetCursor(0);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(CursorCodesTest, TheProgramsShapesWithTheirSecondIds) {
    // Each id the loader knows stands for a shape of its own.
    std::map<int, Qt::CursorShape> known = {{157, Qt::BusyCursor},
                                            {1102, Qt::PointingHandCursor},
                                            {1108, Qt::ClosedHandCursor},
                                            {880, Qt::OpenHandCursor},
                                            {1880, Qt::ForbiddenCursor}};
    std::vector<int> asked;
    QzSetCursorLoader([&](int id) -> std::optional<QCursor> {
        asked.push_back(id);
        const auto it = known.find(id);
        if (it == known.end()) return std::nullopt;
        return QCursor(it->second);
    });
    const struct Case {
        int code;
        std::vector<int> asked;
        std::optional<Qt::CursorShape> want;
    } cases[] = {
        {1, {157}, Qt::BusyCursor},
        {2, {102, 1102}, Qt::PointingHandCursor},
        {7, {108, 1108}, Qt::ClosedHandCursor},
        {49, {144, 108, 1144, 1108}, Qt::ClosedHandCursor},
        {83, {880}, Qt::OpenHandCursor},
        {3, {104, 1104}, std::nullopt},
        {10, {}, Qt::CrossCursor},
    };
    for (const Case& c : cases) {
        asked.clear();
        QzSetCursor(c.code);
        EXPECT_EQ(asked, c.asked) << "code " << c.code;
        EXPECT_EQ(Shown(), c.want) << "code " << c.code;
    }
    // Code 83 has no second id: 1880 is never asked for.
    known.erase(880);
    asked.clear();
    QzSetCursor(83);
    EXPECT_EQ(asked, std::vector<int>{880});
    EXPECT_EQ(Shown(), std::nullopt);
}

TEST_F(CursorCodesTest, AnswersTheCodeSetBefore) {
    QzSetCursor(0);
    EXPECT_EQ(QzSetCursor(7), 0);
    EXPECT_EQ(QzSetCursor(7), 7);
    EXPECT_EQ(QzSetCursor(1), 7);
    EXPECT_EQ(QzGetCursorCode(), 1);
    EXPECT_EQ(QzSetCursor(0), 1);
}

}  // namespace
