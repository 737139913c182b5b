# Screenshots as the tests judge them (ImageMagick), whatever took them.
#   changed_area A B     the bounding box WxH+X+Y of the pixels that differ
#                        between two pictures of one size
#   read_area A B        the same as area, and as its parts aw, ah, ax, ay
#   colour_count FILE X Y W H COLOUR [FUZZ]
#                        the pixels of the colour (within FUZZ%, 0 unless
#                        given) inside the rectangle X Y W H
#   colour_area FILE COLOUR [FUZZ]
#                        the bounding box WxH+X+Y of the pixels of the colour

changed_area() {
  convert "$1" "$2" -compose difference -composite -threshold 0 -format '%@' info:
}
read_area() {
  area="$(changed_area "$1" "$2")"
  read -r aw ah ax ay <<<"$(echo "$area" | tr 'x+' '  ')"
}

colour_count() {
  local file="$1" x="$2" y="$3" w="$4" h="$5" colour="$6" fuzz="${7:-0}"
  convert "$file" -crop "${w}x${h}+${x}+${y}" +repage -fuzz "${fuzz}%" -fill black +opaque "$colour" \
    -fill white -opaque "$colour" -format '%[fx:round(mean*w*h)]' info:
}
colour_area() {
  convert "$1" -fuzz "${3:-0}%" -fill black +opaque "$2" -fill white -opaque "$2" -format '%@' info:
}
