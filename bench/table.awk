# Turns the benchmark programs' INFO/ROW/RATIO/NOTE lines into one table.
# Every comparison in it was measured side by side in one process; none is
# derived across programs run at different times.
BEGIN { FS = "|"; nsec = 0; ninfo = 0 }

# Lines from the Windows programs end in CR LF.
{ sub(/\r$/, "") }

function addsec(s) { if (!(s in seen)) { seen[s] = 1; order[++nsec] = s } }
function line(s, text) { body[s] = body[s] text "\n" }
function fmtrow(item, med, mn, mx, p90, unit, goal, verdict) {
  return sprintf("  %-86s %10s %10s %10s %10s  %-10s %-8s %s", item, med, mn, mx, p90, unit, goal, verdict)
}

$1 == "INFO" { if (!($2 in infoseen)) { infoseen[$2] = 1; infokey[++ninfo] = $2 }; infoval[$2] = $3; next }
$1 == "ROW" {
  addsec($2)
  line($2, fmtrow($3, $4, $5, $6, $7, $8, "", ""))
  next
}
$1 == "RATIO" {
  addsec($2)
  line($2, fmtrow($3, $4, $5, $6, "", "x", $7, $8))
  if ($7 != "-" || $8 == "INVALID") { ngoal++; goals[ngoal] = sprintf("  %-8s %-16s %-80s %8s  (goal %s)", $8, $2, $3, $4, $7) }
  next
}
$1 == "NOTE" { addsec($2); notes[$2] = notes[$2] "    note: " $3 "\n"; next }

END {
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
