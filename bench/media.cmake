# Note pictures through the media file cache against decoding them from the store every time, and
# cached paint clips against rendering the page region again.
if(TARGET vl_base_media)
    vl_add_bench(NAME bench_media SOURCES ${CMAKE_CURRENT_LIST_DIR}/media/MediaBench.cpp
                 LIBS vl_base_media vl_base Qt6::Gui vl_test_pdf)
endif()

# A 10-minute voice comment to MP3 as the card exports write it, against ffmpeg with LAME.
if(TARGET vl_platform_media)
    vl_add_bench(NAME bench_voice_mp3 SOURCES ${CMAKE_CURRENT_LIST_DIR}/media/VoiceMp3Bench.cpp
                 LIBS vl_platform_media Qt6::Core)
endif()
