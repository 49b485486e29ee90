#!/usr/bin/env bash
# Draws the demo's two pictures with ImageMagick. The committed JPEGs came
# from this script; run it again only to change them.
#   image1.jpg, 256 x 256: a compass card whose coloured corners and needle
#                          show every angle of the spin.
#   image2.jpg, 280 x 300: a street scene whose car, road marks and lettering
#                          show the sideways slide.
# Both are saved without chroma subsampling, so sharp colour edges stay sharp.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
convert=/usr/bin/convert # the real ImageMagick, whatever stands earlier on PATH

"$convert" -size 256x256 xc:'#1d3557' \
  -fill '#e63946' -draw 'rectangle 0,0 40,40' -fill '#f1c40f' -draw 'rectangle 215,0 255,40' \
  -fill '#2a9d8f' -draw 'rectangle 0,215 40,255' -fill '#f4a261' -draw 'rectangle 215,215 255,255' \
  -fill '#f1faee' -stroke '#a8dadc' -strokewidth 6 -draw 'circle 128,128 128,18' \
  -stroke '#1d3557' -strokewidth 4 \
  -draw 'line 128,24 128,44' -draw 'line 232,128 212,128' -draw 'line 128,232 128,212' -draw 'line 24,128 44,128' \
  -strokewidth 2 \
  -draw 'line 180,38 170,55' -draw 'line 218,76 201,86' -draw 'line 218,180 201,170' -draw 'line 180,218 170,201' \
  -draw 'line 76,218 86,201' -draw 'line 38,180 55,170' -draw 'line 38,76 55,86' -draw 'line 76,38 86,55' \
  -stroke none -fill '#e63946' -draw 'polygon 128,50 150,128 106,128' \
  -fill '#457b9d' -draw 'polygon 128,206 150,128 106,128' \
  -fill '#1d3557' -draw 'circle 128,128 128,138' \
  -font DejaVu-Sans-Bold -pointsize 20 -fill '#1d3557' -annotate +165+135 'E' -annotate +75+135 'W' \
  -pointsize 16 -fill '#f1faee' -annotate +122+108 'N' -annotate +123+170 'S' \
  -quality 95 -sampling-factor 1x1 image1.jpg

"$convert" -size 280x300 gradient:'#8ecae6-#e0f4ff' \
  -fill '#ffb703' -draw 'circle 60,60 60,28' \
  -fill white -draw 'ellipse 190,55 40,16 0,360' -draw 'ellipse 220,45 28,14 0,360' \
  -fill '#52b788' -draw 'ellipse 60,230 120,70 180,360' -fill '#2d6a4f' -draw 'ellipse 230,235 110,60 180,360' \
  -fill '#6c584c' -draw 'rectangle 0,230 279,299' \
  -fill '#f1faee' -draw 'rectangle 0,258 24,264' -draw 'rectangle 48,258 72,264' -draw 'rectangle 96,258 120,264' \
  -draw 'rectangle 144,258 168,264' -draw 'rectangle 192,258 216,264' -draw 'rectangle 240,258 264,264' \
  -fill '#d62828' -draw 'roundrectangle 70,190 200,232 8,8' -draw 'polygon 100,190 120,165 165,165 185,190' \
  -fill '#a8dadc' -draw 'polygon 108,188 124,170 140,170 140,188' -draw 'polygon 146,188 146,170 162,170 177,188' \
  -fill '#ffd60a' -draw 'rectangle 192,198 200,208' \
  -fill '#222222' -draw 'circle 100,232 100,214' -draw 'circle 172,232 172,214' \
  -fill '#bbbbbb' -draw 'circle 100,232 100,224' -draw 'circle 172,232 172,224' \
  -font DejaVu-Sans-Bold -pointsize 26 -fill '#023047' -annotate +150+120 'QOVA' \
  -pointsize 14 -fill '#f1faee' -annotate +8+292 '<- slide ->' \
  -quality 95 -sampling-factor 1x1 image2.jpg
