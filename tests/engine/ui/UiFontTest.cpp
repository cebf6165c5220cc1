/*
 * Checks that a glyph the main font lacks is taken from a fallback font, and that a fallback which
 * fails to load leaves the main font working. The main font is loaded first and the fallback is
 * then added to the same object. Glyphs are requested together with an atlas, and the flags on the
 * result tell which font supplied them.
 */
#include "SourceDir.h"
#include <gtest/gtest.h>

#include <string>

#include "engine/ui/UiAtlas.h"
#include "engine/ui/UiFont.h"
#include "engine/ui/UiMesh.h"

using engine::UiAtlas;
using engine::UiFont;

namespace {

const std::string kShipped = std::string(TIMBERHOLD_SOURCE_DIR) + "/assets/resources/Fonts/GlyphFallback.ttf";
constexpr uint32_t kMi = 0x7C73;  // the distance tip's unit

/// Quads drawn for `text`: one per glyph with ink.
size_t Quads(UiFont& font, const std::string& text, UiAtlas& atlas) {
    engine::UiMesh mesh;
    engine::UiTextStyle style;
    style.fontSize = 32;
    font.Build(mesh, text, engine::UiRect{0, 0, 400, 60}, style, atlas);
    return mesh.indices.size() / 6;
}

}  // namespace

TEST(UiFont, AGlyphTheMainFontLacksComesFromTheShippedFallback) {
    UiAtlas atlas;
    UiFont font;
    const engine::Result<void> primary = font.Load(UiFont::kDefaultPath);
    ASSERT_TRUE(primary) << primary.Message();
    // A precondition for the rest: if the main font had this glyph, the fallback would never be
    // put to use.
    EXPECT_FALSE(font.HasGlyph(kMi)) << "the main font has no CJK: the fallback is what draws it";
    EXPECT_FALSE(font.GetGlyph(kMi, 32, atlas).fromFallback) << "drawn as the main font's missing-glyph box";

    const engine::Result<void> fallback = font.LoadFallback(kShipped);
    ASSERT_TRUE(fallback) << fallback.Message();
    EXPECT_TRUE(font.HasGlyph(kMi));
    const UiFont::Glyph& mi = font.GetGlyph(kMi, 32, atlas);
    EXPECT_TRUE(mi.hasBitmap);
    EXPECT_TRUE(mi.fromFallback);
    // Roughly an em wide, as a CJK glyph is, and drawn beside the digits of the main font.
    EXPECT_GT(mi.advance, 24);
    EXPECT_LT(mi.advance, 40);
    EXPECT_FALSE(font.GetGlyph('1', 32, atlas).fromFallback);
    // The escaped bytes are the UTF-8 form of 0x7C73, so two digits and one fallback glyph make
    // three quads.
    EXPECT_EQ(Quads(font, "12\xE7\xB1\xB3", atlas), 3u);
}

TEST(UiFont, AMissingOrBrokenFallbackIsReportedByPathAndTheMainFontStillDraws) {
    UiAtlas atlas;
    UiFont font;
    ASSERT_TRUE(font.Load(UiFont::kDefaultPath));
    const engine::Result<void> missing = font.LoadFallback("/nonexistent/fallback.ttf");
    EXPECT_FALSE(missing);
    EXPECT_NE(missing.Message().find("/nonexistent/fallback.ttf"), std::string::npos) << missing.Message();
    // This file exists but is no font, so the failure comes from parsing and not from opening.
    const engine::Result<void> broken = font.LoadFallback(std::string(TIMBERHOLD_SOURCE_DIR) + "/CMakeLists.txt");
    EXPECT_FALSE(broken);
    EXPECT_NE(broken.Message().find("not a TrueType font"), std::string::npos) << broken.Message();
    EXPECT_EQ(Quads(font, "14", atlas), 2u);
}
