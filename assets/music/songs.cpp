// The game's two songs, written in our notation (song_compiler.h) and
// compiled to CMF as the archive is built. The texts are the sources:
// title_song.h and stage1_song.h.
#include <string>

#include "art.h"
#include "song_compiler.h"

namespace {

const char kTitleSong[] =
#include "title_song.h"
    ;

const char kStage1Song[] =
#include "stage1_song.h"
    ;

std::string make_title() { return music::compile_song("title_song.h", kTitleSong); }
std::string make_stage1() { return music::compile_song("stage1_song.h", kStage1Song); }

// Title, menu and high-score screens.
const art_registrar title_song("title.cmf", make_title);
// Every room of the first stage.
const art_registrar stage1_song("1.cmf", make_stage1);

}  // namespace
