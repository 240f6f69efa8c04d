#pragma once

// Resource names (BinaryData::getNamedResource) of every embedded image, in the
// orders the editor and SharedData index them. The generator writes each as the
// file named by the resource name with its last '_' turned into '.'.
namespace velmora::artwork
{
constexpr int guiImageCount = 26;
constexpr int filmstripFrames = 129;

/** The GUI images by index. Index 2 names the same data as 1: SharedData desaturates its copy. */
constexpr const char* guiImageResources[guiImageCount] = {
    "background_png",         //  0  2060 x 1000
    "meter_png",              //  1  380 x 27864, lit
    "meter_png",              //  2  the same strip, desaturated when decoded
    "knob_large_png",         //  3  132 x 17028
    "knob_eq_frequency_png",  //  4  96 x 12384
    "knob_eq_gain_png",       //  5  108 x 13932
    "slider_lowpass_png",     //  6  200 x 5676
    "slider_highpass_png",    //  7  200 x 5676
    "knob_small_png",         //  8  60 x 7740
    "knob_curve_png",         //  9  48 x 6192
    "switch_eq_on_png",       // 10  78 x 44
    "switch_eq_off_png",      // 11
    "switch_on_png",          // 12  78 x 42
    "switch_off_png",         // 13
    "button_info_down_png",   // 14  46 x 46
    "button_info_png",        // 15
    "button_edit_down_png",   // 16
    "button_edit_png",        // 17
    "button_close_down_png",  // 18
    "button_close_png",       // 19
    "arrow_back_down_png",    // 20
    "arrow_back_png",         // 21
    "arrow_forward_down_png", // 22
    "arrow_forward_png",      // 23
    "bandwidth_divider_png",  // 24  6 x 36
    "tank_none_png",          // 25  750 x 340
};

constexpr int modelCount = 23;

/** One 750 x 340 picture per spring model; 8 shares 0's, 12 shares 1's, 18 shares 17's. */
constexpr const char* modelPictureResources[modelCount] = {
    "tank_00_png", "tank_01_png", "tank_02_png", "tank_03_png", "tank_04_png", "tank_05_png",
    "tank_06_png", "tank_07_png", "tank_00_png", "tank_09_png", "tank_10_png", "tank_11_png",
    "tank_01_png", "tank_13_png", "tank_14_png", "tank_15_png", "tank_16_png", "tank_17_png",
    "tank_17_png", "tank_19_png", "tank_20_png", "tank_21_png", "tank_22_png",
};

constexpr int headerImageCount = 16;

/** Eight pairs for the header buttons, each the pressed (on) image first, then the normal (off) one. */
constexpr const char* headerImageResources[headerImageCount] = {
    "header_prev_down_png",          "header_prev_png",          // 42 x 24
    "header_next_down_png",          "header_next_png",          // 42 x 24
    "header_save_down_png",          "header_save_png",          // 62 x 50
    "header_delete_down_png",        "header_delete_png",        // 62 x 50
    "header_random_down_png",        "header_random_png",        // 62 x 50
    "header_notifications_down_png", "header_notifications_png", // 40 x 40
    "header_options_down_png",       "header_options_png",       // 40 x 40
    "header_bypass_on_png",          "header_bypass_off_png",    // 40 x 40
};

/** Closed padlock shown over locked controls, 64 x 64. */
constexpr const char* padlockResource = "padlock_png";

/** The impulse-response editor's enable toggle, 38 x 38 each. */
constexpr const char* irEnableOnResource = "ir_enable_on_png";
constexpr const char* irEnableOffResource = "ir_enable_off_png";

/** The maker's logo: SVG on a 1500 x 1500 view box, drawn in black. */
constexpr const char* logoResource = "logo_svg";

constexpr int serviceIconCount = 5;

/** Single-path SVG icons of the social menu, in its order: Discord, Instagram, Bluesky, Facebook, YouTube. */
constexpr const char* serviceIconResources[serviceIconCount] = {
    "icon_discord_svg", "icon_instagram_svg", "icon_bluesky_svg", "icon_facebook_svg", "icon_youtube_svg",
};
} // namespace velmora::artwork
