// Fonts::Drawn against the faces installed here: a list becomes the one
// family Qt gives it, and draws with the same face; one family stays as asked.
#include "ui/framework/Fonts.hpp"

#include "support/TestNames.hpp"

#include <QFontDatabase>
#include <QFontInfo>
#include <gtest/gtest.h>
#include <string>

namespace zolt {
namespace {

// A list of families, by where they come from: "1" and "2" are the first and
// the second face installed here, "l" the first in lower case, "-" and "="
// two that are not installed.
QStringList Families(const std::string& codes) {
    const QStringList installed = QFontDatabase::families();
    QStringList families;
    for (const char c : codes) {
        switch (c) {
        case '1':
            families << installed.value(0);
            break;
        case '2':
            families << installed.value(1);
            break;
        case 'l':
            families << installed.value(0).toLower();
            break;
        case '-':
            families << QStringLiteral("Zolt No Such Face");
            break;
        default:
            families << QStringLiteral("Zolt No Such Face Either");
            break;
        }
    }
    return families;
}

struct DrawnCase {
    std::string name;
    std::string asked;
    bool italic;
    // Whether the list becomes the family Qt gives it; else it stays.
    bool narrowed;
};

class FontsDrawnTest : public testing::TestWithParam<DrawnCase> {};

TEST_P(FontsDrawnTest, AsksForTheFaceTheListGetsAlone) {
    ASSERT_GE(QFontDatabase::families().size(), 2);
    QFont font;
    font.setFamilies(Families(GetParam().asked));
    font.setPixelSize(16);
    font.setBold(true);
    font.setItalic(GetParam().italic);
    const QFont drawn = Fonts::Drawn(font);
    const QString given = QFontInfo(font).family();
    EXPECT_EQ(drawn.families(), GetParam().narrowed ? QStringList{given} : font.families());
    EXPECT_EQ(QFontInfo(drawn).family(), given);
    EXPECT_EQ(drawn.pixelSize(), 16);
    EXPECT_TRUE(drawn.bold());
    EXPECT_EQ(drawn.italic(), GetParam().italic);
}

INSTANTIATE_TEST_SUITE_P(Lists, FontsDrawnTest,
                         testing::Values(DrawnCase{"InstalledFirst", "12", false, true},
                                         DrawnCase{"InstalledFirstItalic", "12", true, true},
                                         DrawnCase{"MissingFirst", "-12", false, true},
                                         DrawnCase{"InstalledInAnotherCase", "l2", false, true},
                                         DrawnCase{"NoneInstalled", "-=", false, true},
                                         DrawnCase{"OneInstalledFamily", "2", false, false},
                                         DrawnCase{"OneMissingFamily", "-", false, false},
                                         DrawnCase{"NoFamily", "", false, false}),
                         test::CaseName{});

// The windows' own list: one family, the face the list gets.
TEST(FontsTest, TheWindowFontIsDrawnInTheFaceItsListGets) {
    const QFont form = Fonts::FormFont();
    const QFont drawn = Fonts::Drawn(form);
    EXPECT_EQ(drawn.families(), QStringList{QFontInfo(form).family()});
    EXPECT_EQ(drawn.pixelSize(), 12);
}

} // namespace
} // namespace zolt
