# Reads xprop's 32c form of _NET_WM_ICON and says, for each picture in it: its size, whether
# its corners are transparent, whether its hub is dark and opaque, and whether a quarter of it
# at least is the dial's grey (0xFFC0C0C0).
BEGIN { FS = "[=,]" }
{
    for (n = 2; n <= NF; ) {
        w = $n + 0; h = $(n + 1) + 0; base = n + 2
        corner = $(base) + 0; last = $(base + w * h - 1) + 0
        hub = $(base + int(h / 2) * w + int(w / 2)) + 0
        grey = 0
        for (i = 0; i < w * h; i++) if ($(base + i) + 0 == 4290822336) grey++
        alpha = int(hub / 16777216); red = int(hub / 65536) % 256; rest = hub % 65536
        printf "icon %dx%d corners %s hub %s dial %s\n", w, h,
            (corner < 16777216 && last < 16777216) ? "transparent" : "opaque",
            (alpha == 255 && red < 64 && rest == 0) ? "dark" : "light",
            (grey >= w * h / 4) ? "grey" : "not grey"
        n = base + w * h
    }
}
