// The tree built from an application settings block: the walk over the root's and the groups'
// pairs (damaged and hostile blocks included), summaries, expand-all and the save check.

#include <gtest/gtest.h>

#include "settings/general/app_tree.h"
#include "settings/general/item_rules.h"
#include "settings/general/text_rows.h"
#include "tests/general/general_rows_fixture.h"

namespace mxbeacon {
namespace {

using namespace generaltest;

Bytes Pairs(std::initializer_list<int> bytes) {
    Bytes b;
    for (int x : bytes) b.push_back(static_cast<std::uint8_t>(x));
    return b;
}

Bytes Root(const Bytes& pairs) {
    return DefinitionItem(0xFE, 0xFE, pairs, "Settings");
}
Bytes Group(int instance, const Bytes& pairs, const std::string& rule = {}) {
    return DefinitionItem(0xFD, static_cast<std::uint8_t>(instance), pairs,
                          "G" + std::to_string(instance), {}, rule);
}
Bytes Number(int instance, const std::string& rule = {}) {
    return DefinitionItem(0x90, static_cast<std::uint8_t>(instance), Pairs({0, 0}),
                          "n" + std::to_string(instance), {}, rule, Pairs({0, 0, 100, 0}));
}

// A loaded page over an application settings block and an empty device settings block.
struct Loaded {
    Bytes appenv;
    Bytes envs = blocktest::InBuffer(blocktest::Block("eVnS", {}));
    PropTreeModel tree;
    ItemRules rules;
    std::vector<CPropTreeItem*> valueless;
    GeneralRowsTarget page{&tree, envs.data(), nullptr, &rules, &valueless};

    explicit Loaded(const std::vector<Bytes>& items, const Bytes& values = {})
        : appenv(blocktest::InBuffer(blocktest::Block("eVnA", items))) {
        if (!values.empty()) envs = values;
        page.envs = envs.data();
        page.appenv = appenv.data();
        BuildAPPTree(page);
    }
    QString Picture() const {
        return tree.Root().child == nullptr ? QString() : SubtreePicture(*tree.Root().child);
    }
    QStringList RuleOwners() const {
        QStringList owners;
        for (const ItemRule& r : rules.Entries())
            owners << QString::asprintf("%02x%02x", r.type, r.instance);
        return owners;
    }
};

int Depth(const CPropTreeItem* row) {
    int deepest = 0;
    for (const CPropTreeItem* c = row->child; c != nullptr; c = c->sibling)
        deepest = std::max(deepest, 1 + Depth(c));
    return deepest;
}

TEST(APPTree, WalksThePairsOfRootAndGroups) {
    const struct {
        const char* name;
        std::vector<Bytes> items;
        const char* picture;
        const char* rules;  // owners of the collected rules, in order
    } cases[] = {
        {"RootEndsAtOnce", {Root(Pairs({0xFF, 0xFF, 0x90, 1})), Number(1)}, "", ""},
        {"EarlyZeroPairEndsAGroup",
         {Root(Pairs({0xFD, 1})), Group(1, Pairs({0x90, 1, 0, 0, 0x90, 2})), Number(1), Number(2)},
         "G1 (n1=0)",
         ""},
        {"MissingChildIsSkipped",
         {Root(Pairs({0x90, 9, 0x90, 1})), Number(1, "1 ? enable")},
         "n1=0",
         "9001"},
        {"NoRowForLongIntegersDoublesAndUnknownTypes",
         {Root(Pairs({0x98, 1, 0x9A, 1, 0x42, 1, 0xFE, 0xFE, 0x90, 1})),
          DefinitionItem(0x98, 1, Bytes(8, 0), "big", {}, "1 ? enable"),
          DefinitionItem(0x9A, 1, Bytes(8, 0), "double", {}, "0 ? disable"),
          DefinitionItem(0x42, 1, Bytes(4, 0), "odd", {}, "1 ? disable"), Number(1)},
         "n1=0",
         "9801 9a01 4201"},
        // Five value bytes: the half pair at the end is not read together with the byte after
        // the value (the description count, 0), which would name setting (0x90, 0).
        {"OnlyWholePairsCount",
         {Root(Pairs({0x90, 1, 0x90, 2, 0x90})), Number(0), Number(1), Number(2)},
         "n1=0; n2=0",
         ""},
        {"GroupNamingItself",
         {Root(Pairs({0xFD, 1})), Group(1, Pairs({0xFD, 1, 0x90, 1})), Number(1)},
         "G1 (G1; n1=0)",
         ""},
        {"CycleOfTwoGroups",
         {Root(Pairs({0xFD, 1})), Group(1, Pairs({0xFD, 2}), "1 ? enable"),
          Group(2, Pairs({0xFD, 1, 0x90, 1}), "1 ? enable"), Number(1)},
         "G1 (G2 (G1; n1=0))",
         "fd01 fd02 fd01"},
        {"DiamondExpandsTheSharedGroupOnce",
         {Root(Pairs({0xFD, 1, 0xFD, 2})), Group(1, Pairs({0xFD, 3})), Group(2, Pairs({0xFD, 3})),
          Group(3, Pairs({0x90, 1})), Number(1, "1 ? enable")},
         "G1 (G3 (n1=0)); G2 (G3)",
         "9001"},
        {"RootNamedAsAChild", {Root(Pairs({0xFE, 0xFE, 0x90, 1})), Number(1)}, "n1=0", ""},
        // Rules neither enable such a row nor make its marks block a save (checked below).
        {"TextWithoutRoomForAValue",
         {Root(Pairs({0x92, 1, 0x92, 2, 0x90, 1})),
          DefinitionItem(0x92, 1, Pairs({0, 0}), "t", {}, "1 ? enable"),
          DefinitionItem(0x92, 2, Pairs({0, 0}), "u", {}, "1 ? list a b"), Number(1)},
         "t#; u!#; n1=0",
         "9201 9202"},
    };
    for (const auto& c : cases) {
        Loaded loaded(c.items);
        ASSERT_NE(loaded.tree.Root().child, nullptr) << c.name;
        EXPECT_EQ(loaded.tree.Root().child->label, "Settings");
        EXPECT_TRUE(loaded.tree.Root().child->IsExpanded());
        QString picture = loaded.Picture();
        picture.remove(0, QStringLiteral("Settings").size());
        if (picture.startsWith(u" (")) picture = picture.mid(2).chopped(1);
        // The integer rows' limits mark n=0 valid; their text limit is of no interest here.
        picture.remove(QStringLiteral("<32"));
        EXPECT_EQ(picture, QString::fromUtf8(c.picture)) << c.name;
        EXPECT_EQ(loaded.RuleOwners().join(u' '), QString::fromUtf8(c.rules)) << c.name;
        EXPECT_FALSE(ValidateAPPItems(&loaded.tree.Root())) << c.name;
    }
}

TEST(APPTree, DamagedAndHostileBlocksStayBounded) {
    // No root: an empty tree, no rules, nothing refused.
    {
        Loaded loaded({Number(1, "1 ? enable")});
        EXPECT_EQ(loaded.tree.Root().child, nullptr);
        EXPECT_TRUE(loaded.rules.Entries().empty());
        EXPECT_FALSE(ValidateAPPItems(&loaded.tree.Root()));
    }
    // Forty nested groups: rows stop 32 levels below the root row.
    {
        std::vector<Bytes> items{Root(Pairs({0xFD, 1}))};
        for (int i = 1; i <= 40; ++i) items.push_back(Group(i, Pairs({0xFD, i + 1})));
        Loaded loaded(items);
        EXPECT_EQ(Depth(loaded.tree.Root().child), kMaxGroupDepth);
    }
    // A group naming one flag setting of 255 fields 500 times would make 127,500 rows.
    {
        std::string fields(254, ',');
        Bytes pairs;
        for (int i = 0; i < 500; ++i) pairs.insert(pairs.end(), {0x91, 1});
        Loaded loaded({Root(Pairs({0xFD, 1})), Group(1, pairs),
                       DefinitionItem(0x91, 1, Pairs({0, 0}), "f", fields)});
        const int rows = loaded.tree.nextId - 1;
        EXPECT_GE(rows, kMaxTreeRows);
        EXPECT_LE(rows, kMaxTreeRows + 256);
    }
    // An item whose length runs past the block's end is not found; the rows before it stay.
    {
        Bytes block = blocktest::Block(
            "eVnA", {Root(Pairs({0x90, 1, 0x90, 2})), Number(1), Number(2)}, false);
        blocktest::PutLe16(block, block.size() - Number(2).size() + 2, 0x4000);
        Loaded loaded({});
        loaded.appenv = blocktest::InBuffer(block);
        loaded.page.appenv = loaded.appenv.data();
        loaded.tree.RemoveItem(nullptr);
        BuildAPPTree(loaded.page);
        EXPECT_EQ(loaded.Picture(), "Settings (n1=0<32)");
    }
}

TEST(APPTree, SummariesExpandAllAndTheSaveCheck) {
    const Bytes values = blocktest::InBuffer(
        blocktest::Block("eVnS", {blocktest::Setting(0x90, 1, Pairs({7, 0, 0, 0})),
                                  blocktest::Setting(0x90, 2, Pairs({200, 0, 0, 0})),
                                  blocktest::Setting(0x91, 1, Pairs({1, 0, 0, 0})),
                                  blocktest::Setting(0x9B, 1, TextArea("pw", 12, 3))}));
    Loaded loaded({Root(Pairs({0xFD, 1, 0x9B, 1})), Group(1, Pairs({0x90, 1, 0x91, 1, 0xFD, 2})),
                   Group(2, Pairs({0x90, 2}), "1 ? disable"), Number(1), Number(2),
                   DefinitionItem(0x91, 1, Pairs({0, 0}), "flags", "a,b"),
                   DefinitionItem(0x9B, 1, TextArea("", 12, 3), "password")},
                  values);
    CPropTreeItem* top = loaded.tree.Root().child;
    CPropTreeItem* g1 = NthRow(top, 1);
    CPropTreeItem* g2 = NthRow(top, 6);
    ASSERT_EQ(g2->label, "G2");
    EXPECT_EQ(g1->summaryText, "7 1 0 200");
    EXPECT_FALSE(g1->IsExpanded());

    // n2 = 200 is above its maximum: refused inside a closed, disabled group.
    CPropTreeItem* n2 = g2->child;
    EXPECT_TRUE(n2->IsDisabled());
    auto refused = ValidateAPPItems(&loaded.tree.Root());
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->row, n2);
    EXPECT_EQ(refused->message, kMsgInvalidValue);

    // Once it is valid, the differing retype of the password is refused at its second edit.
    n2->invalid = 0;
    CPropTreeItem* second = NthRow(top, 10);
    dynamic_cast<CPropTreeItemEdit*>(second)->valueText = "other";
    refused = ValidateAPPItems(&loaded.tree.Root());
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->row, second);
    EXPECT_EQ(refused->message, kMsgPasswordsDiffer);
    dynamic_cast<CPropTreeItemEdit*>(second)->valueText = "pw";
    EXPECT_FALSE(ValidateAPPItems(&loaded.tree.Root()));

    // A flag toggled: its header's parent (the group) gets a new summary.
    CPropTreeItem* b = NthRow(top, 5);
    ASSERT_EQ(b->label, "b");
    b->SetChecked(true);
    ApplyAPPItemChecked(loaded.page, b);
    EXPECT_EQ(GetAPPBool(loaded.envs.data(), 0x91, 1), 3);
    EXPECT_EQ(g1->summaryText, "7 1 1 200");

    // "Hide" unchecked shows the text.
    CPropTreeItem* first = NthRow(top, 9);
    first->SetChecked(false);
    ApplyAPPItemChecked(loaded.page, first);
    EXPECT_EQ(dynamic_cast<CPropTreeItemEdit*>(first)->passwordMask, 0);

    // Expand-all opens every row with children below the row, nested ones included, and closes
    // them again; the row itself is left.
    SetSubtreeExpanded(top, true);
    EXPECT_TRUE(g1->IsExpanded() && g2->IsExpanded() && NthRow(top, 3)->IsExpanded());
    SetSubtreeExpanded(top, false);
    EXPECT_FALSE(g1->IsExpanded() || g2->IsExpanded() || NthRow(top, 3)->IsExpanded());
    EXPECT_TRUE(top->IsExpanded());
}

}  // namespace
}  // namespace mxbeacon

namespace mxbeacon {
namespace {

// The rows of a loaded fixture that carry a mark, by label.
QStringList MarkedRows(CPropTreeItem* row) {
    QStringList marked;
    for (CPropTreeItem* c = row->child; c != nullptr; c = c->sibling) {
        if (c->invalid || c->rangeMark) marked << c->label;
        marked << MarkedRows(c);
    }
    return marked;
}

TEST(APPTree, FixturePairsLoad) {
    const Bytes envs = blocktest::InBuffer(blocktest::Fixture("envs_general.bin"));
    for (const char* name : {"appenv_general.bin", "appenv_general_ko.bin"}) {
        Loaded loaded({}, envs);
        loaded.appenv = blocktest::InBuffer(blocktest::Fixture(name));
        loaded.page.appenv = loaded.appenv.data();
        BuildAPPTree(loaded.page);
        CPropTreeItem* top = loaded.tree.Root().child;
        ASSERT_NE(top, nullptr) << name;
        EXPECT_EQ(loaded.tree.nextId - 1, 46) << name;
        EXPECT_EQ(loaded.RuleOwners().join(u' '), "9006 9801 9a01") << name;
        const QStringList marked = MarkedRows(top);
        ASSERT_EQ(marked.size(), 2) << name;
        EXPECT_EQ(marked[1], "Flow Control");
        auto refused = ValidateAPPItems(&loaded.tree.Root());
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->row->label, marked[0]);
    }
    {
        Loaded loaded({}, envs);
        loaded.appenv = blocktest::InBuffer(blocktest::Fixture("appenv_general_damaged.bin"));
        loaded.page.appenv = loaded.appenv.data();
        BuildAPPTree(loaded.page);
        ASSERT_NE(loaded.tree.Root().child, nullptr);
        EXPECT_EQ(loaded.Picture().toStdString(),
                  "Damaged settings (Self (Self; Gain=1<32); A (B (A; Gain=1<32)); "
                  "Short text#; Sample rate (Hz)=100<32)");
        // The rules that are no rules run without effect on the sound rows.
        EXPECT_FALSE(ValidateAPPItems(&loaded.tree.Root()));
    }
}

}  // namespace
}  // namespace mxbeacon
