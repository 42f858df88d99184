/*
 * Holds the fixed wording that App::help and App::open_manual pass to the message boxes. The help
 * text is also measured line by line, split at its line breaks, to choose how wide its box wraps.
 */
#pragma once
// The texts of the help dialog and the user manual's error dialogs.

namespace app {

inline constexpr const char* HELP_TITLE = "Vettrel help";
// Adjacent literals join into one string, so each piece but the last must end in a space or a line
// break. The speed range and the angle directions also stand in the Explore page's hints; change
// them together.
inline constexpr const char* HELP_TEXT =
    "Explore: choose a model and type any wind speed from 0 to 300 mph (decimals allowed). "
    "Quick presets are optional shortcuts. 0° is nose-on, 90° right, 180° rear, 270° left. "
    "The wind angle slider uses 5° steps; typed values and motion can interpolate. Drag the "
    "viewer to inspect independently; Wind view restores the link.\n\n"
    "Motion: compass bearings are clockwise from north; wind is FROM a bearing, animal moves "
    "TOWARD its heading.\n\n"
    "Compare: choose rows, edit scale or hypothetical coefficients; enable Individual Cd and "
    "sensitivity as needed. Capture conditions in Explore to compare the same animal twice. "
    "Graphs use current inputs and selected animals.\n\n"
    "All forces are conditional on assumed Cd. No CFD, measured drag or coat permeability. "
    "Source geometry and limitations are in the model register and README.\n\n"
    "F11 full screen; Esc exits; Ctrl/Command+S exports result; Ctrl/Command+R resets.";

inline constexpr const char* MANUAL_TITLE = "User Manual";
inline constexpr const char* MANUAL_MISSING =
    "The bundled User_Manual.pdf is missing. Extract the complete application ZIP again.";
// open_manual adds a blank line and the reason after this text.
inline constexpr const char* MANUAL_NOT_OPENED =
    "Could not open the PDF. Open it manually from the application folder.";

}  // namespace app
