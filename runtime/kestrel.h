// Kestrel: a runtime for 2D games. Game code includes this header and nothing else.
//
// Every command lives in namespace kestrel, takes numbers as doubles and texts as ValueString,
// and never throws: soft failures come back as values (0, "NO_DATA", empty text, -1), fatal
// errors end the program through EndProgram with an entry in the error log.
#pragma once

#include "base/errors.h"          // runtime errors and the error state
#include "base/log.h"             // the error log
#include "core/program.h"         // entry, start-up, ending
#include "core/frame.h"           // frame presentation, pacing, waiting
#include "core/input.h"           // mouse, keyboard, joysticks, text entry
#include "values/value_string.h"  // the text value type
#include "values/conversion.h"    // number and text conversion
#include "values/strings.h"       // string functions
#include "values/maths.h"         // maths and random numbers
#include "values/arrays.h"        // arrays, data lists, calls by name
#include "data/data_files.h"      // data archives
#include "gfx2d/images.h"         // texture slots, image loading
#include "gfx2d/render_state.h"   // viewport, alpha mode, backgrounds, screen surfaces
#include "gfx2d/drawing.h"        // sprite and primitive drawing
#include "gfx2d/image_saving.h"   // saving the screen or a sprite as a picture file
#include "gfx2d/fonts.h"          // bitmap fonts and text output
#include "gfx2d/collision.h"      // pixel-exact sprite collision
#include "gfx2d/frame_reuse.h"    // skipping frames that did not change
#include "files/file_commands.h"  // file channels
#include "files/ini_files.h"      // key/value files
#include "files/line_files.h"     // line-record files
#include "system/services.h"      // folder listing, processes, web download, file dialogs, libraries, debug output
#include "system/platform_info.h" // platform information query
#include "media/music.h"          // music and video
#include "media/sound.h"          // sound effects
#include "pathfinding/pathfinding.h"  // path search over cost grids
#include "network/network.h"  // messages between games, finding games on the local network
#include "scene/scene.h"      // 3D meshes, camera, lights, fog, picking and collision
