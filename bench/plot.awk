# Picks the time per sprite of each arm at each count and size out of the
# benchmark's result lines, as the columns the plot reads:
#   size N library-one-by-one library-batch R1 R2 SDL2   (us/sprite, medians)
# The library's arms, SDL2 and R2 come from the peer section (one
# interleaved run), R1 from the draw-time section, all at LP_NUM_THREADS=0.
BEGIN { FS = "|" }
{ sub(/\r$/, "") }
$1 != "ROW" { next }
{
  if (!match($3, /N=[0-9]+ [0-9]+px/)) next
  split(substr($3, RSTART + 2, RLENGTH - 4), nk, " ")
  n = nk[1]; size = nk[2]; key = size " " n
  if ($3 ~ /LP_NUM_THREADS=/ && $3 !~ /LP_NUM_THREADS=0/) next
  if ($2 ~ /^11 /) {
    if ($3 ~ /^library one draw per sprite/) v[key, 1] = $4
    else if ($3 ~ /^library batch/) v[key, 2] = $4
    else if ($3 ~ /^R2 /) v[key, 4] = $4
    else if ($3 ~ /^SDL2 /) v[key, 5] = $4
  } else if ($2 ~ /^3 / && $3 ~ /^R1 /) v[key, 3] = $4
  keys[key] = 1
}
END {
  for (key in keys) {
    line = key
    for (c = 1; c <= 5; c++) line = line " " ((key, c) in v ? v[key, c] : "NaN")
    print line | "sort -n -k1,1 -k2,2"
  }
}
