#include "screen/cell_look.h"

#include "screen/colours.h"

namespace kzr::screen {

namespace {

// Line-drawing letters for 0xB0..0xDF: double and mixed lines become the
// single line of the same shape, shades a checker board, blocks a block.
constexpr char line_letters[] =
    "haaxuuukkuxkjjjk"   // 0xB0
    "mvwtqnttmlvwtqnv"   // 0xC0
    "vwwmmllnnjl00000";  // 0xD0

// ASCII stand-ins for the bytes outside 0x20..0x7E.
constexpr char control_stand_ins[] = " oo****.ooomfdd*><|!PS_|^v><L-^v";  // 0x00
constexpr char high_stand_ins[] =
    "CueaaaaceeeiiiAA"   // 0x80
    "EaAooouuyOUcLYPf"   // 0x90
    "aiounNao?--24!<>"   // 0xA0
    "###|+++++||+++++"   // 0xB0
    "++++-+++++++++=+"   // 0xC0
    "+++++++++++#####"   // 0xD0
    "aBGpSsutFTOd8fen"   // 0xE0
    "=+><()/~o..vn2# ";  // 0xF0

static_assert(sizeof(line_letters) == 48 + 1);
static_assert(sizeof(control_stand_ins) == 32 + 1);
static_assert(sizeof(high_stand_ins) == 128 + 1);

}  // namespace

int terminal_colour(int pc_colour, int colours) {
    const int hue = pc_to_ansi[static_cast<std::size_t>(pc_colour & 0x07)];
    return is_bright(pc_colour) && colours >= 16 ? hue + 8 : hue;
}

CellLook look_for_attr(std::uint8_t attr, int colours) {
    const int fore = attr & 0x0F;
    const int back = (attr >> 4) & 0x0F;
    CellLook look;
    if (colours <= 0) {
        // Without colours the selection bars and the Find box (light grey
        // or magenta behind) still stand out from the blue windows.
        const int hue = back & 0x07;
        look.reverse = hue == colour::light_grey || hue == colour::magenta;
        return look;
    }
    look.fore = terminal_colour(fore, colours);
    look.back = terminal_colour(back, colours);
    look.bold = is_bright(fore) && colours < 16;
    return look;
}

char line_drawing_letter(unsigned char byte) {
    if (byte < 0xB0 || byte > 0xDF) return 0;
    return line_letters[byte - 0xB0];
}

char ascii_stand_in(unsigned char byte) {
    if (byte < 0x20) return control_stand_ins[byte];
    if (byte == 0x7F) return '^';
    if (byte < 0x80) return static_cast<char>(byte);
    return high_stand_ins[byte - 0x80];
}

}  // namespace kzr::screen
