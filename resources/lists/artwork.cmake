# Every image the plug-in embeds: generators/Artwork*.cpp, names in resources/ArtworkNames.h.
list(APPEND VELMORA_ASSETS
    background.png
    meter.png
    knob_large.png
    knob_eq_frequency.png
    knob_eq_gain.png
    slider_lowpass.png
    slider_highpass.png
    knob_small.png
    knob_curve.png
    switch_eq_on.png switch_eq_off.png
    switch_on.png switch_off.png
    button_info_down.png button_info.png
    button_edit_down.png button_edit.png
    button_close_down.png button_close.png
    arrow_back_down.png arrow_back.png
    arrow_forward_down.png arrow_forward.png
    bandwidth_divider.png
    tank_none.png
    tank_00.png tank_01.png tank_02.png tank_03.png tank_04.png tank_05.png tank_06.png tank_07.png
    tank_09.png tank_10.png tank_11.png tank_13.png tank_14.png tank_15.png tank_16.png tank_17.png
    tank_19.png tank_20.png tank_21.png tank_22.png
    header_prev_down.png header_prev.png
    header_next_down.png header_next.png
    header_save_down.png header_save.png
    header_delete_down.png header_delete.png
    header_random_down.png header_random.png
    header_notifications_down.png header_notifications.png
    header_options_down.png header_options.png
    header_bypass_on.png header_bypass_off.png
    padlock.png
    ir_enable_on.png ir_enable_off.png
    logo.svg
    icon_discord.svg icon_instagram.svg icon_bluesky.svg icon_facebook.svg icon_youtube.svg)
