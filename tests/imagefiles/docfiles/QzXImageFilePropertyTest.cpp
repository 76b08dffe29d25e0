// Typed picture properties and property sets: storage classes, the getters and
// setters of each class, the list links and deep copies.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/docfiles/QzXImageFilePropertySet.h"

namespace {

// Follows the forward links as the set hands them out, while IdsBackwards follows the back links
// the properties hold themselves. The two lists together show whether both directions of the chain
// agree.
std::vector<uint32_t> Ids(const QzXImageFilePropertySet& set) {
    std::vector<uint32_t> ids;
    for (auto* p = set.GetFirst(); p; p = set.GetNext(p)) ids.push_back(p->GetId());
    return ids;
}

// Starts at the last property and uses only GetPrevious. A neighbour mended in one direction alone
// gives a list here that is not the reverse of the one from Ids.
std::vector<uint32_t> IdsBackwards(const QzXImageFilePropertySet& set) {
    std::vector<uint32_t> ids;
    for (auto* p = set.GetLast(); p; p = p->GetPrevious()) ids.push_back(p->GetId());
    return ids;
}

}  // namespace

TEST(ImageFileProperty, StorageClassFollowsTypeAndCount) {
    struct Case {
        int type;
        uint32_t count;
        int storage;
        size_t bytes;
    };
    // The byte size is the element size times the count, for instance 4 for two shorts. The last
    // row needs the product in size_t: 8 * 0xFFFFFFFF is 34359738360, which 32 bits cannot hold.
    const Case cases[] = {
        {QzProp::kByte, 1, QzProp::kStorageByte, 1},
        {QzProp::kSByte, 1, QzProp::kStorageByte, 1},
        {QzProp::kUndefined, 1, QzProp::kStorageByte, 1},
        {QzProp::kAscii, 1, QzProp::kStorageBuffer, 1},  // texts always get a buffer
        {QzProp::kShort, 1, QzProp::kStorageShort, 2},
        {QzProp::kSShort, 1, QzProp::kStorageShort, 2},
        {QzProp::kLong, 1, QzProp::kStorageLong, 4},
        {QzProp::kFloat, 1, QzProp::kStorageLong, 4},
        {QzProp::kRational, 1, QzProp::kStorageBuffer, 8},  // 8-byte values never inline
        {QzProp::kDouble, 1, QzProp::kStorageBuffer, 8},
        {QzProp::kShort, 2, QzProp::kStorageBuffer, 4},  // any count but 1
        {QzProp::kLong, 2, QzProp::kStorageBuffer, 8},
        {QzProp::kByte, 0, QzProp::kStorageNone, 0},
        {13, 1, QzProp::kStorageNone, 0},  // unknown type
        {0, 5, QzProp::kStorageNone, 0},
        {QzProp::kSRational, 0xFFFFFFFFu, QzProp::kStorageBuffer, size_t{8} * 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " count " << c.count);
        QzXImageFileProperty p;
        // Define answers the same number that GetByteSize gives afterwards, and 0 is its answer
        // when the type is unknown or the count is zero.
        EXPECT_EQ(p.Define(0x10110, c.type, c.count), c.bytes);
        EXPECT_EQ(p.GetStorageClass(), c.storage);
        EXPECT_EQ(p.GetByteSize(), c.bytes);
    }
}

// The steps share one property, and each Define starts a new round on it. Their order matters,
// because a refused setter changes what the next getter answers.
TEST(ImageFileProperty, SettersAndGettersAnswerOnlyTheirStorageClass) {
    QzXImageFileProperty p;
    uint8_t b = 0;
    uint16_t s = 0;
    uint32_t l = 0;
    const uint8_t* data = nullptr;

    p.Define(1, QzProp::kShort, 1);
    EXPECT_EQ(p.GetShort(&s), QzProp::kWrongStorage);  // defined, no value yet
    EXPECT_EQ(p.SetShort(0xFFFF), QzProp::kOk);
    EXPECT_EQ(p.GetShort(&s), QzProp::kOk);
    EXPECT_EQ(s, 0xFFFF);
    EXPECT_EQ(p.GetByte(&b), QzProp::kWrongStorage);
    EXPECT_EQ(p.GetLong(&l), QzProp::kWrongStorage);
    EXPECT_EQ(p.GetData(&data), QzProp::kWrongStorage);
    // A setter of the wrong class answers 11 and has already dropped the old value.
    EXPECT_EQ(p.SetLong(7), QzProp::kWrongStorage);
    EXPECT_EQ(p.GetShort(&s), QzProp::kWrongStorage);

    // The count of an ASCII value includes the closing NUL, so "ab" needs 3.
    p.Define(2, QzProp::kAscii, 3);
    EXPECT_EQ(p.SetData("ab"), QzProp::kOk);
    ASSERT_EQ(p.GetData(&data), QzProp::kOk);
    EXPECT_STREQ(reinterpret_cast<const char*>(data), "ab");
    // The refused SetByte costs the property its text too, not only inline values as above. The
    // pointer fetched before this call is not read again; it is fetched anew once there is a new
    // value.
    EXPECT_EQ(p.SetByte(1), QzProp::kWrongStorage);
    EXPECT_EQ(p.GetData(&data), QzProp::kWrongStorage);

    // An ASCII value of count 1 gets a buffer of two bytes, the second NUL.
    p.Define(3, QzProp::kAscii, 1);
    // The byte size for this definition is still 1, as in the table of the first test. The added
    // NUL lets the data be read as a C string but is not part of the size.
    ASSERT_EQ(p.SetData("x"), QzProp::kOk);
    ASSERT_EQ(p.GetData(&data), QzProp::kOk);
    EXPECT_EQ(data[0], 'x');
    EXPECT_EQ(data[1], 0);

    // Redefining drops the value.
    p.Define(4, QzProp::kLong, 1);
    EXPECT_EQ(p.SetLong(0xDEADBEEF), QzProp::kOk);
    // Even the same id, type and count drop the value, so a property has to be defined first and
    // set afterwards, not the other way round.
    p.Define(4, QzProp::kLong, 1);
    EXPECT_EQ(p.GetLong(&l), QzProp::kWrongStorage);
}

// GetInteger reads the inline value at its stored width and fills up with zero bits, whatever the
// sign of the type: the signed byte 0x80 gives 128 and not -128, the signed short 0x8000 gives
// 32768. A caller who wants the sign has to convert the result. Values held in a buffer are
// refused, even a text of a single letter.
TEST(ImageFileProperty, GetIntegerWidensSingleInlineValuesWithoutSign) {
    struct Case {
        int type;
        uint32_t count;
        uint32_t value;
        int result;
        uint32_t expect;
    };
    const Case cases[] = {
        {QzProp::kByte, 1, 0xFF, QzProp::kOk, 255},
        {QzProp::kSByte, 1, 0x80, QzProp::kOk, 128},
        {QzProp::kShort, 1, 0xFFFF, QzProp::kOk, 65535},
        {QzProp::kSShort, 1, 0x8000, QzProp::kOk, 32768},
        {QzProp::kLong, 1, 0xFFFFFFFF, QzProp::kOk, 0xFFFFFFFF},
        {QzProp::kShort, 2, 0x0102, QzProp::kWrongStorage, 0},
        {QzProp::kRational, 1, 1, QzProp::kWrongStorage, 0},
        {QzProp::kAscii, 1, 'a', QzProp::kWrongStorage, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " count " << c.count);
        QzXImageFilePropertySet set;
        // SetValue is given no length and takes the size from type and count. The buffer must
        // therefore cover the largest row, one rational of 8 bytes.
        uint8_t bytes[16] = {};
        std::memcpy(bytes, &c.value, sizeof c.value);
        // Short and byte values are written again at their own width so that they begin at
        // bytes[0] on a machine of either byte order. With the high byte first, the four-byte copy
        // of 0xFFFF would start with two zero bytes and the short would read as 0.
        if (QzXImageFileProperty::ElementSizeOf(c.type) == 2) {
            uint16_t v = static_cast<uint16_t>(c.value);
            std::memcpy(bytes, &v, sizeof v);
        } else if (QzXImageFileProperty::ElementSizeOf(c.type) == 1) {
            bytes[0] = static_cast<uint8_t>(c.value);
        }
        // Storing succeeds in the refused rows as well, since they all have a storage class. Only
        // the reading as an integer fails, and it leaves out at 0.
        ASSERT_EQ(set.SetValue(9, c.type, c.count, bytes), QzProp::kOk);
        uint32_t out = 0;
        EXPECT_EQ(set.Find(9)->GetInteger(&out), c.result);
        EXPECT_EQ(out, c.expect);
    }
    // A suitable type is not enough: without a value GetInteger refuses just as GetShort does.
    QzXImageFileProperty unset;
    unset.Define(1, QzProp::kShort, 1);
    uint32_t out = 0;
    EXPECT_EQ(unset.GetInteger(&out), QzProp::kWrongStorage);
}

TEST(ImageFilePropertySet, SetValueAppendsOrReplacesInPlace) {
    QzXImageFilePropertySet set;
    const uint16_t one = 1, two = 2;
    const uint32_t rational[2] = {10, 300};
    EXPECT_EQ(set.SetValue(QzProp::kMake, QzProp::kAscii, 6, "Maker"), 0);
    EXPECT_EQ(set.SetValue(0x10112, QzProp::kShort, 1, &one), 0);
    // One rational is a pair of 32-bit numbers, here 10 and 300, so a count of 1 takes 8 bytes
    // from the array. They are compared below as raw memory, in the order they were given.
    EXPECT_EQ(set.SetValue(0x16829A, QzProp::kRational, 1, rational), 0);
    EXPECT_EQ(Ids(set), (std::vector<uint32_t>{QzProp::kMake, 0x10112, 0x16829A}));

    // The same id again keeps its place; type and value change.
    EXPECT_EQ(set.SetValue(0x10112, QzProp::kShort, 1, &two), 0);
    // The new text is shorter, 4 bytes with its NUL instead of 6, so the replacement changes the
    // size of the buffer while the property keeps its place in the list.
    EXPECT_EQ(set.SetValue(QzProp::kMake, QzProp::kAscii, 4, "Abc"), 0);
    EXPECT_EQ(Ids(set), (std::vector<uint32_t>{QzProp::kMake, 0x10112, 0x16829A}));
    uint16_t s = 0;
    EXPECT_EQ(set.Find(0x10112)->GetShort(&s), 0);
    EXPECT_EQ(s, 2);
    const uint8_t* data = nullptr;
    ASSERT_EQ(set.Find(0x16829A)->GetData(&data), 0);
    EXPECT_EQ(std::memcmp(data, rational, 8), 0);

    // No storage: -1, the property stays defined without a value.
    EXPECT_EQ(set.SetValue(0x10110, QzProp::kAscii, 0, "x"), QzProp::kUndefinedType);
    EXPECT_EQ(set.SetValue(0x10111, 13, 1, "x"), QzProp::kUndefinedType);
    // A failed SetValue still leaves a property in the set. Finding an id therefore does not prove
    // that it has a value; the getter's result has to be checked as well.
    ASSERT_NE(set.Find(0x10110), nullptr);
    EXPECT_EQ(set.Find(0x10110)->GetData(&data), QzProp::kWrongStorage);
    EXPECT_EQ(set.Find(0x12345), nullptr);
}

TEST(ImageFilePropertySet, UnlinkMendsNeighboursAndEnds) {
    struct Case {
        const char* name;
        // Positions in the list as it was before the first removal, in the order of removal. The
        // row "all" takes the middle one first, so the other two must already be linked to each
        // other when their turn comes.
        std::vector<int> remove;
        std::vector<uint32_t> rest;
    };
    const Case cases[] = {
        {"first", {0}, {2, 3}},
        {"middle", {1}, {1, 3}},
        {"last", {2}, {1, 2}},
        {"all", {1, 0, 2}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QzXImageFilePropertySet set;
        const uint32_t v = 0;
        for (uint32_t id = 1; id <= 3; ++id) set.SetValue(id, QzProp::kLong, 1, &v);
        // The pointers are collected before anything is removed, so the positions in a row stay
        // valid while the links change.
        std::vector<QzXImageFileProperty*> props;
        for (auto* p = set.GetFirst(); p; p = p->GetNext()) props.push_back(p);
        for (int i : c.remove) {
            // Remove only takes the property out of the list and clears its link to the set; it
            // does not free it. From here on the caller owns it, hence the delete below.
            set.Remove(props[i]);
            EXPECT_EQ(props[i]->GetSet(), nullptr);
            delete props[i];
        }
        EXPECT_EQ(Ids(set), c.rest);
        std::vector<uint32_t> backwards(c.rest.rbegin(), c.rest.rend());
        EXPECT_EQ(IdsBackwards(set), backwards);
        if (c.rest.empty()) {
            EXPECT_EQ(set.GetFirst(), nullptr);
            EXPECT_EQ(set.GetLast(), nullptr);
        }
    }
    // Removing a property of another set, or null, changes nothing.
    QzXImageFilePropertySet a, b;
    const uint32_t v = 0;
    a.SetValue(1, QzProp::kLong, 1, &v);
    // The property belongs to a, so b must leave it alone. Were it unlinked through b, the ends of
    // a would no longer match its chain.
    b.Remove(a.GetFirst());
    b.Remove(nullptr);
    a.Add(nullptr);
    EXPECT_EQ(Ids(a), (std::vector<uint32_t>{1}));
}

TEST(ImageFilePropertySet, CopiesAreDeepAndIndependent) {
    // Held by pointer so that the source can be destroyed before the copy is looked at.
    auto source = std::make_unique<QzXImageFilePropertySet>();
    source->SetOriginTag(QzProp::kOriginExifJpeg);
    source->SetValue(QzProp::kModel, QzProp::kAscii, 6, "Model");
    const uint16_t shorts[3] = {1, 2, 3};
    // Three shorts and the text above live in buffers, while the single byte below is stored
    // inline, so the copy has to deal with both ways of holding a value.
    source->SetValue(0x160200, QzProp::kShort, 3, shorts);
    const uint8_t b = 0x42;
    source->SetValue(0x160203, QzProp::kByte, 1, &b);
    // The place in the file is kept beside the value and must travel with the copy too.
    source->Find(QzProp::kModel)->SetFileLocation(1234, 6);

    QzXImageFilePropertySet copy(*source);
    source.reset();  // the copy must not point into freed buffers (ASan)

    EXPECT_EQ(copy.GetOriginTag(), QzProp::kOriginExifJpeg);
    EXPECT_EQ(Ids(copy), (std::vector<uint32_t>{QzProp::kModel, 0x160200, 0x160203}));
    const uint8_t* data = nullptr;
    ASSERT_EQ(copy.Find(QzProp::kModel)->GetData(&data), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(data), "Model");
    ASSERT_EQ(copy.Find(0x160200)->GetData(&data), 0);
    EXPECT_EQ(std::memcmp(data, shorts, sizeof shorts), 0);
    uint8_t got = 0;
    EXPECT_EQ(copy.Find(0x160203)->GetByte(&got), 0);
    EXPECT_EQ(got, 0x42);
    uint64_t offset = 0;
    uint32_t length = 0;
    copy.Find(QzProp::kModel)->GetFileLocation(&offset, &length);
    EXPECT_EQ(offset, 1234u);
    EXPECT_EQ(length, 6u);

    // A property copied on its own is unlinked.
    QzXImageFileProperty single(*copy.GetFirst());
    // The original is the first of three properties and so does have a successor. The copy on the
    // stack must not take over that link, or it would point into a list that does not know it.
    EXPECT_EQ(single.GetSet(), nullptr);
    EXPECT_EQ(single.GetNext(), nullptr);
}
