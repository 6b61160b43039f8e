/*
 * Keeps one list each for loops, pictures and blobs; the maker's type picks which constructor runs
 * and so which list grows.
 */
#include "art.h"

// A function-local static is built on first use, so registrars running during static
// initialisation find the list ready.
std::vector<registered_loop>& registered_loops() {
    static std::vector<registered_loop> loops;
    return loops;
}

std::vector<registered_picture>& registered_pictures() {
    static std::vector<registered_picture> pictures;
    return pictures;
}

std::vector<registered_blob>& registered_blobs() {
    static std::vector<registered_blob> blobs;
    return blobs;
}

art_registrar::art_registrar(const char* element_name, blob_maker make) {
    registered_blobs().push_back({element_name, make});
}

art_registrar::art_registrar(const char* element_name, loop_maker make) {
    registered_loops().push_back({element_name, make});
}

art_registrar::art_registrar(const char* element_name, picture_maker make) {
    registered_pictures().push_back({element_name, make});
}
