/*
 * Takes the display away, then has the layers reset their own state in turn; nothing is kept here.
 */
#include "app/program_state.h"

#include "areas/areas.h"
#include "bbs/bbs.h"
#include "frame/pane.h"
#include "frame/window_set.h"
#include "screen/screen.h"
#include "users/users.h"

namespace kzr::app {

void reset_program_state() {
    // Passes no ownership: whoever opened the display still has to destroy it.
    screen::set_display(nullptr);
    screen::reset_screen();
    frame::reset_frame_state();
    bbs::reset_bbs_state();
    frame::reset_pane_state();
    users::reset_users_state();
    areas::reset_areas_state();
}

}  // namespace kzr::app
