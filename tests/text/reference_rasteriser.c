/* The reference picture of a line of glyphs, rasterised natively by
 * FreeType: reads "glyph x y" lines (pen positions in 1/64 pixel from hb-shape)
 * and writes a grey PGM of the coverage, the pen rounded to whole pixels and
 * the baseline at the rounded ascent, glyphs composited one over another. */
#include <ft2build.h>
#include FT_FREETYPE_H

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

enum { Width = 320, Height = 64 };

int main(int argc, char** argv)
{
    FT_Library library;
    FT_Face face;
    if (argc != 4 || FT_Init_FreeType(&library) || FT_New_Face(library, argv[1], 0, &face))
        return 1;
    const int pixels = atoi(argv[2]);
    FT_Set_Pixel_Sizes(face, 0, (FT_UInt)pixels);
    static unsigned char picture[Height][Width];
    const long baseline = lround((double)face->ascender * pixels / face->units_per_EM);
    unsigned glyph;
    long x64, y64;
    while (scanf("%u %ld %ld", &glyph, &x64, &y64) == 3)
    {
        if (FT_Load_Glyph(face, glyph, FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP | FT_LOAD_RENDER))
            return 1;
        const FT_GlyphSlot slot = face->glyph;
        const long left = lround(x64 / 64.0) + slot->bitmap_left;
        const long top = lround(baseline + y64 / 64.0) - slot->bitmap_top;
        for (unsigned row = 0; row < slot->bitmap.rows; ++row)
            for (unsigned column = 0; column < slot->bitmap.width; ++column)
            {
                const long x = left + (long)column, y = top + (long)row;
                if (x < 0 || y < 0 || x >= Width || y >= Height)
                    continue;
                const int a = slot->bitmap.buffer[row * slot->bitmap.pitch + column];
                picture[y][x] = (unsigned char)(a + picture[y][x] * (255 - a) / 255);
            }
    }
    FILE* out = fopen(argv[3], "wb");
    if (!out)
        return 1;
    fprintf(out, "P5\n%d %d\n255\n", Width, Height);
    fwrite(picture, 1, sizeof picture, out);
    return fclose(out) != 0;
}
