/*
 * Parses a text sprite file, line by line, into named loops of cels. Pixel rows gather in a buffer
 * until a blank line, a directive or the end of the file turns them into a cel of the newest loop.
 * Characters become palette indexes only at that point, through the keys read so far. Bad input
 * throws std::runtime_error with the path.
 */
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "art.h"

namespace {

bool is_directive(const std::string& word) {
    return word == "key" || word == "loop" || word == "cel" || word == "mirror";
}

}  // namespace

std::vector<text_loop> read_sprite_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path + ": cannot open");
    std::map<char, uint8_t> keys;
    std::vector<text_loop> loops;
    std::vector<std::string> rows;
    int line_no = 0;
    auto fail = [&](const std::string& why) {
        throw std::runtime_error(path + ":" + std::to_string(line_no) + ": " + why);
    };
    // Turns the rows gathered so far into a cel of the current loop.
    auto finish_cel = [&] {
        // Makes extra calls harmless: blank lines, directives and the end of the file all call
        // this, whether or not rows are waiting.
        if (rows.empty()) return;
        if (loops.empty()) fail("a cel before any loop");
        const int w = static_cast<int>(rows[0].size());
        canvas cel(w, static_cast<int>(rows.size()));
        for (size_t y = 0; y < rows.size(); ++y) {
            // The line number reported is that of the line that ended the cel, since rows are
            // checked only then.
            if (static_cast<int>(rows[y].size()) != w) fail("rows of a cel differ in width");
            for (int x = 0; x < w; ++x) {
                auto k = keys.find(rows[y][static_cast<size_t>(x)]);
                if (k == keys.end()) fail(std::string("no key for '") + rows[y][static_cast<size_t>(x)] + "'");
                cel.set(x, static_cast<int>(y), k->second);
            }
        }
        loops.back().cels.push_back(std::move(cel));
        rows.clear();
    };

    std::string line;
    bool in_cel = false;
    while (std::getline(in, line)) {
        ++line_no;
        // A line holding only a comment becomes empty here, so it ends a cel just as a blank line
        // does.
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.pop_back();
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (first.empty()) {
            finish_cel();
            in_cel = false;
            continue;
        }
        if (!is_directive(first)) {
            if (!in_cel) fail("pixels outside a cel");
            // Leading spaces are not allowed in rows: '.' is the clear key.
            rows.push_back(line);
            continue;
        }
        // Must run before the directive takes effect: the waiting rows belong to the loop above
        // and use the keys as they stood, so a redefined key changes later cels only.
        finish_cel();
        in_cel = false;
        if (first == "key") {
            std::string ch, name;
            words >> ch >> name;
            uint8_t index = 0;
            if (ch.size() != 1 || !palette_index(name.c_str(), &index)) fail("expected 'key C colour'");
            keys[ch[0]] = index;
        } else if (first == "loop") {
            std::string name;
            words >> name;
            if (name.empty()) fail("expected 'loop NAME'");
            loops.push_back({name, {}});
        } else if (first == "cel") {
            in_cel = true;
        } else if (first == "mirror") {
            std::string name, of;
            words >> name >> of;
            const text_loop* source = nullptr;
            for (const auto& l : loops) {
                // No break, so when a name occurs twice the latest loop is mirrored.
                if (l.name == of) source = &l;
            }
            if (source == nullptr) fail("mirror of a loop not in this file: " + of);
            text_loop m{name, {}};
            // The cels are copied before the push_back below, which may move the vector's storage
            // and leave source dangling.
            for (const auto& c : source->cels) m.cels.push_back(c.mirrored());
            loops.push_back(std::move(m));
        }
    }
    // The last cel may end at the end of the file, without a blank line after it.
    finish_cel();
    for (const auto& l : loops) {
        if (l.cels.empty()) throw std::runtime_error(path + ": loop " + l.name + " has no cels");
    }
    return loops;
}
