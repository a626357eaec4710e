/*
 * Checks that a list of paths stays sorted by its collator and keeps one entry out of those that
 * compare equal, whether entries arrive singly, in batches or after removals. The tests read only
 * Entries() and the result of Add, so they fix the outcome and not how it is reached.
 */
#include "launchlist/edit/FileList.hpp"

#include "platform/LocaleCollator.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace zolt {
namespace {

using testing::ElementsAre;

class FileListTest : public testing::Test {
protected:
    LocaleCollator collator{"en_US.UTF-8", TextRules::Posix()};
    // The list is built from the collator, so it must be declared after it.
    FileList list{collator};
};

TEST_F(FileListTest, AddKeepsOrderAndDropsWhatCompareEqual) {
    EXPECT_EQ(list.Add("/b/Y"), FileList::Insertion::Added);
    EXPECT_EQ(list.Add("/a/x"), FileList::Insertion::Added);
    EXPECT_EQ(list.Add("/C"), FileList::Insertion::Added);
    EXPECT_EQ(list.Add("/A/X"), FileList::Insertion::DroppedAsDuplicate);
    EXPECT_EQ(list.Add("/b/y"), FileList::Insertion::DroppedAsDuplicate);
    EXPECT_THAT(list.Entries(), ElementsAre("/a/x", "/b/Y", "/C"));
}

TEST_F(FileListTest, AddAllLeavesWhatAddingOneByOneLeaves) {
    // Names with the byte FF are not valid UTF-8 and merge only when their bytes match: both cases
    // of "/a" plus FF stay, while "/B" gives way to the earlier "/b".
    const std::vector<std::string> first{"/Z", "/b", "/B", "/a\xFF", "/z", "/A\xFF", "/a"};
    const std::vector<std::string> second{"/b", "/m", "/Z", "/M", "/a\xFF", "/\xFE"};
    FileList oneByOne(collator);
    for (const auto* batch : {&first, &second}) {
        for (const std::string& entry : *batch) {
            (void)oneByOne.Add(entry);
        }
        list.AddAll(*batch);
        EXPECT_EQ(list.Entries(), oneByOne.Entries());
    }
    EXPECT_THAT(list.Entries(), ElementsAre("/a", "/A\xFF", "/a\xFF", "/b", "/m", "/Z", "/\xFE"));
}

TEST_F(FileListTest, RemoveAtTakesTheGivenIndicesInOnePass) {
    list.AddAll({"/a", "/b", "/c", "/d", "/e", "/f"});
    // Indices mean positions before the call, in ascending order: taking 0, 2, 3 and 5 from "/a"
    // to "/f" leaves "/b" and "/e".
    const std::vector<std::size_t> gone{0, 2, 3, 5};
    list.RemoveAt(gone);
    EXPECT_THAT(list.Entries(), ElementsAre("/b", "/e"));
    // The keys went with their entries: order and duplicates still hold.
    EXPECT_EQ(list.Add("/C"), FileList::Insertion::Added);
    EXPECT_EQ(list.Add("/B"), FileList::Insertion::DroppedAsDuplicate);
    EXPECT_THAT(list.Entries(), ElementsAre("/b", "/C", "/e"));
}

} // namespace
} // namespace zolt
