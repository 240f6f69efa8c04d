list(APPEND VELMORA_ASSETS
    OpenSans-Regular.ttf
    OpenSans-Bold.ttf)
