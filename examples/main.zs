# The main job. For now it only shows that the host runs: it makes a canvas
# and writes it out; the contouring job replaces it as the controls arrive.
canvas c 400 300
save c out/map.png
