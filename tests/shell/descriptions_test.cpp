// Every component description against what it promises: the pages it names
// exist, its button has art and makes its class, and the class survives a
// save and a load.
#include <QTest>
#include <memory>
#include <set>
#include <string>

#include "editing_fixture.h"
#include "framework/component_description.h"
#include "shell/icons.h"
#include "shell/palette.h"

namespace velmora::test {
namespace {

using Descriptions = EditingTest;

TEST_F(Descriptions, EveryPageNamedIsRegisteredAndEveryButtonHasArt) {
    std::set<std::string> names;
    for (const ComponentDescription* d : AllDescriptions()) {
        ASSERT_NE(d->Name(), nullptr);
        SCOPED_TRACE(d->Name());
        EXPECT_TRUE(names.insert(d->Name()).second) << "described twice";
        if (d->record) {
            EXPECT_STREQ(d->record->name, d->Name());
        }
        for (const char* page : d->pages) {
            // A name nobody registered gives an empty page of the base class.
            const std::unique_ptr<NInspector> made = CreateInspectorPage(page);
            EXPECT_NE(made->metaObject(), &NInspector::staticMetaObject) << page;
        }
        // A page hidden is one a base class shows.
        for (const char* hidden : d->hides) {
            bool ofABase = false;
            for (const ClassRecord* c = d->record ? d->record->base : nullptr; c; c = c->base)
                if (const ComponentDescription* base = FindDescription(*c))
                    for (const char* page : base->pages) ofABase |= std::string(page) == hidden;
            EXPECT_TRUE(ofABase) << hidden;
        }
        if (!d->palette) continue;
        EXPECT_TRUE(HasIconArt(d->iconId)) << d->iconId;
        bool onPalette = false;
        for (const PaletteDescription& p : Palettes())
            onPalette |= std::string(p.name) == d->palette;
        EXPECT_TRUE(onPalette) << d->palette;
    }
}

TEST_F(Descriptions, EveryBuiltClassOnAPaletteSurvivesSaveAndLoad) {
    std::vector<std::string> placed;
    std::int32_t x = 60;
    for (const ComponentDescription* d : AllDescriptions()) {
        if (!d->record || !d->palette) continue;
        auto* made = DynamicCast<NImageView>(d->record->create().release());
        ASSERT_NE(made, nullptr) << d->Name();
        made->OnCreate();
        made->PlaceAt(x, 400, -0.5f, -0.5f);
        x += 50;
        Root().AddChild(made);
        placed.push_back(d->Name());
    }
    ASSERT_GE(placed.size(), 15u) << "the axons, the synapses and the controller";
    const std::vector<std::uint8_t> saved = Doc().SaveBytes();
    ASSERT_EQ(Doc().OpenBytes(saved), std::nullopt);
    std::vector<std::string> read;
    for (NObject* o : Root().Children()) read.push_back(o->GetRuntimeClass().name);
    EXPECT_EQ(read, placed);
    EXPECT_EQ(Doc().SaveBytes(), saved) << "written again byte for byte";
}

// The icon of a placed component is its description's: the palette's button
// and the breadboard show the same picture.
TEST_F(Descriptions, PlacedComponentsShowTheirButtonsIcon) {
    for (const PaletteFamily& f : PaletteFamilies())
        for (const PaletteButton& b : f.buttons) {
            const ComponentDescription* d = FindDescription(b.className);
            ASSERT_NE(d, nullptr) << b.className;
            EXPECT_EQ(b.iconId, d->iconId);
            if (!d->record) continue;
            auto made = std::unique_ptr<Persistent>(d->record->create());
            auto* view = DynamicCast<NImageView>(made.get());
            ASSERT_NE(view, nullptr) << b.className;
            EXPECT_EQ(view->GetIconId(), b.iconId) << b.className;
        }
}

}  // namespace
}  // namespace velmora::test
