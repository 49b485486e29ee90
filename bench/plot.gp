# Time per sprite against the number of sprites, one panel per sprite size,
# from the columns bench/plot.awk writes. Called by scripts/bench.sh with
#   gnuplot -e "data='<columns file>'; output='<png>'" bench/plot.gp
set terminal pngcairo size 1200,500 font ",10"
set output output
set multiplot layout 1,2 title "Time per sprite on llvmpipe (LP\\_NUM\\_THREADS=0), medians: lower is better"
set logscale x
set xlabel "sprites per frame"
set ylabel "microseconds per sprite"
set key below
set yrange [0:*]
set grid
set xtics (1000, 10000, 50000)
do for [size in "8 32"] {
  set title size . " px sprites"
  plot data using ($1 == size ? $2 : NaN):3 with linespoints title "QOVA draw(sprite)", \
       "" using ($1 == size ? $2 : NaN):4 with linespoints title "QOVA SpriteBatch", \
       "" using ($1 == size ? $2 : NaN):5 with linespoints title "R1 raw, a strip per sprite", \
       "" using ($1 == size ? $2 : NaN):6 with linespoints title "R2 raw, one draw", \
       "" using ($1 == size ? $2 : NaN):7 with linespoints title "SDL2 renderer"
}
unset multiplot
