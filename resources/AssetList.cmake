# Names of the embedded assets, in resource-table order. VelmoraAssets must make each one.
set(VELMORA_ASSETS
    OpenSans-Regular.ttf
    OpenSans-Bold.ttf
)
