# Turns the benchmark programs' INFO/ROW/RATIO/NOTE lines into one table.
# Also derives the comparisons that span two programs (the library under Wine
# against the SDL2 peer natively), which are ratios of ratios, each of them
# measured side by side in its own program.
BEGIN { FS = "|"; nsec = 0; ninfo = 0 }

# Lines from the Windows programs end in CR LF.
{ sub(/\r$/, "") }

function addsec(s) { if (!(s in seen)) { seen[s] = 1; order[++nsec] = s } }
function cfg(item,   i) { i = index(item, "N="); return i ? substr(item, i) : "" }
function line(s, text) { body[s] = body[s] text "\n" }
function fmtrow(item, med, mn, mx, p90, unit, goal, verdict) {
  return sprintf("  %-86s %10s %10s %10s %10s  %-10s %-8s %s", item, med, mn, mx, p90, unit, goal, verdict)
}

$1 == "INFO" { if (!($2 in infoseen)) { infoseen[$2] = 1; infokey[++ninfo] = $2 }; infoval[$2] = $3; next }
$1 == "ROW" {
  addsec($2)
  line($2, fmtrow($3, $4, $5, $6, $7, $8, "", ""))
  if ($2 ~ /^3 / && $3 ~ /^R1 /) r1wine[cfg($3)] = $4
  if ($2 ~ /^4 / && $3 ~ /^native R1/) r1native[cfg($3)] = $4
  next
}
$1 == "RATIO" {
  addsec($2)
  line($2, fmtrow($3, $4, $5, $6, "", "x", $7, $8))
  if ($7 != "-" || $8 == "INVALID") { ngoal++; goals[ngoal] = sprintf("  %-8s %-16s %-80s %8s  (goal %s)", $8, $2, $3, $4, $7) }
  if ($2 ~ /^3 / && $3 ~ /^library \/ R1/) libr1[cfg($3)] = $4
  if ($2 ~ /^4 / && $3 ~ /^SDL unbatched/) { sdlu[cfg($3)] = $4; cfgs[++ncfg] = cfg($3) }
  if ($2 ~ /^4 / && $3 ~ /^SDL batched/) sdlb[cfg($3)] = $4
  next
}
$1 == "NOTE" { addsec($2); notes[$2] = notes[$2] "    note: " $3 "\n"; next }

END {
  # The peer comparison: library / R1 under Wine against SDL / R1 natively.
  s = "4 peer: library vs SDL2"
  for (i = 1; i <= ncfg; i++) {
    c = cfgs[i]
    if (!(c in libr1)) continue
    addsec(s)
    verdict = (libr1[c] + 0 <= sdlu[c] + 0) ? "met" : "MISSED"
    line(s, fmtrow("library/R1 (Wine) " libr1[c] " against SDL unbatched/R1 (native) " sdlu[c] ", " c,
                   libr1[c], "", "", "", "x", "<= SDL", verdict))
    ngoal++
    goals[ngoal] = sprintf("  %-8s %-16s %-80s %8s  (goal <= %s)", verdict, "4 peer", "library/R1 (Wine) vs SDL unbatched/R1 (native), " c, libr1[c], sdlu[c])
    if (c in sdlb) line(s, fmtrow("  SDL batched/R1 (native), " c, sdlb[c], "", "", "", "x", "", ""))
  }
  for (c in r1wine) if (c in r1native) {
    addsec(s)
    line(s, fmtrow("  Wine's own cost: R1 under Wine / R1 native (not side by side), " c,
                   sprintf("%.3f", r1wine[c] / r1native[c]), "", "", "", "x", "", ""))
  }

  print "QOVA benchmarks"
  print ""
  print "Conditions"
  for (i = 1; i <= ninfo; i++) printf("  %-36s %s\n", infokey[i], infoval[infokey[i]])
  print ""
  printf("  %-86s %10s %10s %10s %10s  %-10s %-8s %s\n", "measurement", "median", "min", "max", "p90", "unit", "goal", "verdict")
  for (i = 1; i <= nsec; i++) {
    printf("\n%s\n", order[i])
    printf("%s", body[order[i]])
    printf("%s", notes[order[i]])
  }
  if (ngoal) {
    print ""
    print "Goals (verdict on the median ratio)"
    for (i = 1; i <= ngoal; i++) print goals[i]
  }
}
