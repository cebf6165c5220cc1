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
    std::string error;
    ASSERT_TRUE(font.Load(UiFont::kDefaultPath, &error)) << error;
    EXPECT_FALSE(font.HasGlyph(kMi)) << "the main font has no CJK: the fallback is what draws it";
    EXPECT_FALSE(font.GetGlyph(kMi, 32, atlas).fromFallback) << "drawn as the main font's missing-glyph box";

    ASSERT_TRUE(font.LoadFallback(kShipped, &error)) << error;
    EXPECT_TRUE(font.HasGlyph(kMi));
    const UiFont::Glyph& mi = font.GetGlyph(kMi, 32, atlas);
    EXPECT_TRUE(mi.hasBitmap);
    EXPECT_TRUE(mi.fromFallback);
    // Roughly an em wide, as a CJK glyph is, and drawn beside the digits of the main font.
    EXPECT_GT(mi.advance, 24);
    EXPECT_LT(mi.advance, 40);
    EXPECT_FALSE(font.GetGlyph('1', 32, atlas).fromFallback);
    EXPECT_EQ(Quads(font, "12\xE7\xB1\xB3", atlas), 3u);
}

TEST(UiFont, AMissingOrBrokenFallbackIsReportedByPathAndTheMainFontStillDraws) {
    UiAtlas atlas;
    UiFont font;
    ASSERT_TRUE(font.Load(UiFont::kDefaultPath));
    std::string error;
    EXPECT_FALSE(font.LoadFallback("/nonexistent/fallback.ttf", &error));
    EXPECT_NE(error.find("/nonexistent/fallback.ttf"), std::string::npos) << error;
    EXPECT_FALSE(font.LoadFallback(std::string(TIMBERHOLD_SOURCE_DIR) + "/CMakeLists.txt", &error));
    EXPECT_NE(error.find("not a TrueType font"), std::string::npos) << error;
    EXPECT_EQ(Quads(font, "14", atlas), 2u);
}
