# Spring responses (model 18 shares 17's), noise loops, case knocks and the two body responses.
list(APPEND VELMORA_ASSETS
    SpringIR00.wav SpringIR01.wav SpringIR02.wav SpringIR03.wav SpringIR04.wav SpringIR05.wav
    SpringIR06.wav SpringIR07.wav SpringIR08.wav SpringIR09.wav SpringIR10.wav SpringIR11.wav
    SpringIR12.wav SpringIR13.wav SpringIR14.wav SpringIR15.wav SpringIR16.wav SpringIR17.wav
    SpringIR19.wav SpringIR20.wav SpringIR21.wav SpringIR22.wav)
list(APPEND VELMORA_ASSETS
    SpringNoise00.flac SpringNoise01.flac SpringNoise02.flac SpringNoise03.flac SpringNoise04.flac
    SpringNoise05.flac SpringNoise06.flac SpringNoise07.flac SpringNoise09.flac SpringNoise10.flac
    SpringNoise11.flac SpringNoise13.flac SpringNoise14.flac SpringNoise15.flac SpringNoise16.flac
    SpringNoise17.flac SpringNoise19.flac
    CaseSound0.ogg CaseSound1.ogg CaseSound2.ogg CaseSound3.ogg CaseSound4.ogg CaseSound5.ogg
    BodyHighQuality.wav BodyWidth.wav)
