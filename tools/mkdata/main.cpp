// mkdata: builds the game's archive from assets/, byte for byte the same on
// every build, and draws a contact sheet of every loop and picture.
//
//   mkdata --assets DIR --out data.mbx [--scripts scripts.mbx] [--sheet sheet.png] [--wav DIR]
//          [--icon SIDE:FILE.png ...] [--maskable-icon SIDE:FILE.png ...] [--ico FILE.ico]
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "art.h"
#include "engine/pcx_encoder.h"
#include "icon.h"
#include "kit/archive_builder.h"
#include "persist/script.h"
#include "persist/script_text.h"
#include "wav_export.h"
#if MKDATA_PNG
#include "platform/platform.h"
#endif

namespace fs = std::filesystem;

namespace {

// Everything goes through run, which reads the options, gathers loops and pictures in memory,
// packs each one to bytes and files it in a map under its stored name. The archive is written from
// that map, while the contact sheet and the icons are drawn from the unpacked loops and pictures.
// Demo scripts take a path of their own and need none of this. Helpers report trouble by throwing,
// and main turns that into a message and exit code 1; a bad command line gives 2 instead.
struct built_loop {
    std::string name;
    std::vector<canvas> cels;
};

// pic carries its own 256-colour palette along with its pixels. A built_loop has none, because its
// cels are shown with master_palette.
struct built_picture {
    std::string name;
    picture pic;
};

// DOS names: up to eight characters, a dot, up to three; stored upper-case.
std::string dos_name(const std::string& name) {
    // The dot's index is also the length of the stem, so "kidshoot.l" passes with dot at 8 and one
    // character after it. The npos test comes first because the subtractions after it rely on a
    // real position.
    const auto dot = name.find('.');
    if (dot == std::string::npos || dot == 0 || dot > 8 || name.size() - dot - 1 > 3 ||
        name.size() - dot - 1 == 0 || name.find('.', dot + 1) != std::string::npos) {
        throw std::runtime_error("not an 8.3 name: " + name);
    }
    std::string up = name;
    // toupper is undefined for negative values other than EOF, hence the cast to unsigned char
    // first.
    for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return up;
}

// Packs a loop as one count byte, then width, height and raw pixels for each cel. Two cels of 16
// by 10 make 1 + 2 * (2 + 160) = 325 bytes. Each side must fit in one byte, which is why 255 is
// the limit.
std::string loop_bytes(const built_loop& l) {
    if (l.cels.empty() || l.cels.size() > 8) throw std::runtime_error(l.name + ": 1 to 8 cels");
    std::string out(1, static_cast<char>(l.cels.size()));
    for (const canvas& c : l.cels) {
        if (c.width() < 1 || c.width() > 255 || c.height() < 1 || c.height() > 255) {
            throw std::runtime_error(l.name + ": cels are 1 to 255 pixels a side");
        }
        out += static_cast<char>(c.width());
        out += static_cast<char>(c.height());
        out.append(c.pixels().begin(), c.pixels().end());
    }
    return out;
}

// Flattens the palette to red, green, blue triples, entry i starting at byte 3 * i, and hands it
// to the encoder with the pixels as a 320 by 200 image.
std::string picture_bytes(const built_picture& p) {
    std::vector<uint8_t> rgb768(768);
    for (int i = 0; i < 256; ++i) {
        rgb768[static_cast<size_t>(i * 3)] = p.pic.pal[i].r;
        rgb768[static_cast<size_t>(i * 3 + 1)] = p.pic.pal[i].g;
        rgb768[static_cast<size_t>(i * 3 + 2)] = p.pic.pal[i].b;
    }
    return encode_pcx(320, 200, p.pic.img.pixels(), rgb768);
}

// Binary mode keeps line endings as they are on every platform. An empty file gives an empty
// string rather than an error, since only the opening is checked.
std::string read_whole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Lists the regular files directly in dir, without going into subdirectories. ext includes its
// dot, and an empty ext takes every file. A missing directory counts as an empty one.
std::vector<fs::path> files_in(const fs::path& dir, const std::string& ext) {
    std::vector<fs::path> out;
    if (!fs::is_directory(dir)) return out;
    for (const auto& e : fs::directory_iterator(dir)) {
        if (e.is_regular_file() && (ext.empty() || e.path().extension() == ext)) out.push_back(e.path());
    }
    // Directory iteration has no specified order, so sorting keeps the result from depending on
    // the file system.
    std::sort(out.begin(), out.end());
    return out;
}

#if MKDATA_PNG
// The contact sheet: pictures first, then every loop with all its cels,
// everything at twice its size and labelled.
class sheet {
public:
    // The pixels are copied but the palette is only pointed at, so the picture must stay alive and
    // in place until write has run.
    void add_picture(const built_picture& p) {
        items_.push_back({p.name, {p.pic.img}, p.pic.pal});
    }
    void add_loop(const built_loop& l) { items_.push_back({l.name, l.cels, master_palette}); }

    bool write(const std::string& file) const {
        constexpr int kWidth = 1340;  // two pictures at 2x side by side
        constexpr int kGap = 12;
        // Lay out: each item is a label row and its cels side by side.
        struct placed {
            const item* it;
            int x, y, w, h;
        };
        std::vector<placed> places;
        int x = kGap;
        int y = kGap;
        int row_h = 0;
        for (const item& it : items_) {
            // Each cel takes twice its width plus 4. A 320-pixel picture is 644 wide, so the first
            // sits at x = 12 and the second at 668, ending at 1312, within the 1328 allowed; a
            // third wraps to the next row.
            int w = 0;
            int h = 0;
            for (const canvas& c : it.cels) {
                w += c.width() * 2 + 4;
                h = std::max(h, c.height() * 2);
            }
            w = std::max(w, canvas::text_width(it.name) + 4);
            // Room for the label: 8 pixels of text and 4 of space. The cels are drawn 12 below the
            // item's top to match.
            h += 12;
            if (x + w > kWidth - kGap) {
                x = kGap;
                y += row_h + kGap;
                row_h = 0;
            }
            places.push_back({&it, x, y, w, h});
            x += w + kGap;
            row_h = std::max(row_h, h);
        }
        // The last row is never closed by a wrap, so its height is added here.
        const int height = y + row_h + kGap;
        std::vector<uint8_t> rgbout(static_cast<size_t>(kWidth) * static_cast<size_t>(height) * 3);
        // Drops anything outside the sheet, so an item wider than a whole row is cut off at the
        // edge instead of writing out of bounds.
        auto put = [&](int px, int py, rgb c) {
            if (px < 0 || py < 0 || px >= kWidth || py >= height) return;
            const size_t i = (static_cast<size_t>(py) * kWidth + static_cast<size_t>(px)) * 3;
            rgbout[i] = c.r;
            rgbout[i + 1] = c.g;
            rgbout[i + 2] = c.b;
        };
        for (int py = 0; py < height; ++py) {
            for (int px = 0; px < kWidth; ++px) put(px, py, {40, 40, 48});
        }
        for (const placed& p : places) {
            canvas label(canvas::text_width(p.it->name), 8);
            label.text(0, 0, p.it->name, 1);
            for (int ly = 0; ly < 8; ++ly) {
                for (int lx = 0; lx < label.width(); ++lx) {
                    if (label.at(lx, ly) != 0) put(p.x + lx, p.y + ly, {230, 230, 230});
                }
            }
            int cx = p.x;
            for (const canvas& c : p.it->cels) {
                for (int py = 0; py < c.height() * 2; ++py) {
                    for (int px = 0; px < c.width() * 2; ++px) {
                        const uint8_t v = c.at(px / 2, py / 2);
                        // Clear pixels of sprites show a checker board.
                        const bool checker = ((px / 6) + (py / 6)) % 2 == 0;
                        const rgb bg = checker ? rgb{70, 70, 84} : rgb{90, 90, 104};
                        // This compares addresses, not colours: add_loop stores master_palette
                        // itself, so the pointer tells sprites from pictures. In a picture, entry
                        // 0 is an ordinary colour and is drawn as such.
                        const bool is_sprite = p.it->cels.size() > 0 && p.it->pal == master_palette;
                        put(cx + px, p.y + 12 + py, (v == 0 && is_sprite) ? bg : p.it->pal[v]);
                    }
                }
                cx += c.width() * 2 + 4;
            }
        }
        return platform::write_rgb_png(file, kWidth, height, rgbout.data());
    }

private:
    struct item {
        std::string name;
        std::vector<canvas> cels;
        const rgb* pal;
    };
    std::vector<item> items_;
};
#endif

// The demo scripts: roundN.txt for Rounds 1 to 7 (a missing one stays
// empty), packed into the 2100-byte file the game reads at start-up.
void write_scripts(const fs::path& dir, const std::string& file) {
    // Fills the global demo_scripts round by round; scripts_to_bytes is then given only the output
    // buffer. A script that exists but does not parse stops the build with the parser's message.
    for (int r = 0; r < kScriptRounds; ++r) {
        const fs::path source = dir / ("round" + std::to_string(r + 1) + ".txt");
        std::string error;
        std::error_code ec;
        if (!fs::exists(source, ec)) {
            for (auto& e : demo_scripts[r]) e = {0, 0};
            continue;
        }
        if (!parse_script_text(read_whole(source), source.string(), demo_scripts[r], &error)) {
            throw std::runtime_error(error);
        }
    }
    uint8_t image[kScriptFileBytes];
    scripts_to_bytes(image);
    // The bytes go to a temporary name and are renamed at the end, so an exception on the way
    // leaves any earlier file as it was. The inner block closes the stream before the rename,
    // which Windows would refuse on an open file.
    const std::string tmp = file + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(image), sizeof image);
        if (!f) throw std::runtime_error("cannot write " + tmp);
    }
    fs::rename(tmp, file);
}

// Returns 0 when done and 2 for a command line it can't use; other failures leave as exceptions.
// An option given last, without its value, fails its i + 1 test and ends in the usage message.
// Repeated icon options add up, while for the others the last one wins.
int run(int argc, char** argv) {
    std::string assets, out, sheet_file, wav_dir, scripts_file;
    struct icon_file {
        int side;  // in pixels
        std::string file;
        bool maskable;
    };
    std::vector<icon_file> icons;
    std::string ico_file;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--assets" && i + 1 < argc) {
            assets = argv[++i];
        } else if (a == "--out" && i + 1 < argc) {
            out = argv[++i];
        } else if (a == "--sheet" && i + 1 < argc) {
            sheet_file = argv[++i];
        } else if (a == "--wav" && i + 1 < argc) {
            wav_dir = argv[++i];
        } else if (a == "--scripts" && i + 1 < argc) {
            scripts_file = argv[++i];
        } else if ((a == "--icon" || a == "--maskable-icon") && i + 1 < argc) {
            const std::string v = argv[++i];
            const auto colon = v.find(':');
            int side = 0;
            // Demands one to four digits before the first colon, so stoi can neither throw nor
            // overflow. Later colons belong to the file name: "64:C:/a.png" gives side 64 and
            // "C:/a.png". Anything malformed leaves side at 0, which the next test rejects.
            if (colon != std::string::npos && colon > 0 && colon < 5 &&
                v.find_first_not_of("0123456789") == colon) {
                side = std::stoi(v.substr(0, colon));
            }
            // Whole pixels only: pixel art blurs at any other scale.
            if (side <= 0 || side % kIconSide != 0 || colon + 1 == v.size()) {
                std::fprintf(stderr, "mkdata: %s wants SIDE:FILE, SIDE a multiple of %d\n", a.c_str(), kIconSide);
                return 2;
            }
            icons.push_back({side, v.substr(colon + 1), a == "--maskable-icon"});
        } else if (a == "--ico" && i + 1 < argc) {
            ico_file = argv[++i];
        } else {
            std::fprintf(stderr, "usage: mkdata --assets DIR [--out data.mbx] [--scripts scripts.mbx] [--sheet FILE.png] [--wav DIR] [--icon SIDE:FILE.png] [--maskable-icon SIDE:FILE.png] [--ico FILE.ico]\n");
            return 2;
        }
    }
    // Scripts need nothing that is built below, so they are written first, and a run that asks
    // only for them ends before any art is made.
    if (!assets.empty() && !scripts_file.empty()) write_scripts(fs::path(assets) / "scripts", scripts_file);
    if (assets.empty() ||
        (out.empty() && sheet_file.empty() && wav_dir.empty() && scripts_file.empty() && icons.empty() && ico_file.empty())) {
        std::fprintf(stderr, "usage: mkdata --assets DIR [--out data.mbx] [--scripts scripts.mbx] [--sheet FILE.png] [--wav DIR] [--icon SIDE:FILE.png] [--maskable-icon SIDE:FILE.png] [--ico FILE.ico]\n");
        return 2;
    }
    if (out.empty() && sheet_file.empty() && wav_dir.empty() && icons.empty() && ico_file.empty()) return 0;
#if !MKDATA_PNG
    if (!sheet_file.empty() || !icons.empty() || !ico_file.empty()) {
        std::fprintf(stderr, "mkdata: this build has no PNG writer (no libpng): no --sheet, --icon or --ico\n");
        return 2;
    }
#endif

    std::vector<built_loop> loops;
    for (const auto& r : registered_loops()) loops.push_back({r.name, r.make()});
    for (const auto& file : files_in(fs::path(assets) / "sprites", ".spr")) {
        for (auto& l : read_sprite_file(file.string())) loops.push_back({l.name, std::move(l.cels)});
    }
    std::vector<built_picture> pictures;
    for (const auto& r : registered_pictures()) {
        built_picture p{r.name, {}};
        r.make(p.pic);
        pictures.push_back(std::move(p));
    }

    std::map<std::string, std::string> elements;  // by stored name: sorted, so every build is the same
    // Files one element under its upper-case name, so names that differ only in case count as
    // duplicates and stop the build. On size, one 255 by 255 cel packs to 65028 bytes and fits,
    // but a loop of two does not.
    auto put = [&](const std::string& name, std::string data) {
        const std::string stored = dos_name(name);
        // The game loads elements whole and keeps their length in 16 bits.
        if (data.size() > 65535) {
            throw std::runtime_error(name + " is " + std::to_string(data.size()) +
                                     " bytes; elements must stay under 64 KB");
        }
        if (!elements.emplace(stored, std::move(data)).second) {
            throw std::runtime_error("two elements named " + name);
        }
    };
    // Packing happens even when no archive is asked for, so a bad name, size or duplicate is
    // caught before the archive, sheet or icons are written.
    for (const auto& l : loops) put(l.name, loop_bytes(l));
    for (const auto& p : pictures) put(p.name, picture_bytes(p));
    for (const auto& b : registered_blobs()) put(b.name, b.make());
    // Every file in texts becomes an element, so a stray one whose name is not 8.3, such as a dot
    // file, stops the build.
    for (const auto& file : files_in(fs::path(assets) / "texts", "")) {
        put(file.filename().string(), read_whole(file));
    }

    if (!out.empty()) {
        std::vector<archive_entry> entries;
        // Walks the map in key order, so the order in which elements were registered or found
        // never reaches the archive.
        for (auto& [name, data] : elements) entries.push_back({name, data});
        const std::string image = archive_image(entries);
        const std::string tmp = out + ".tmp";
        {
            std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
            f.write(image.data(), static_cast<std::streamsize>(image.size()));
            if (!f) throw std::runtime_error("cannot write " + tmp);
        }
        fs::rename(tmp, out);
    }
    if (!wav_dir.empty()) export_voc_wavs(wav_dir);
#if MKDATA_PNG
    if (!sheet_file.empty()) {
        sheet s;
        // Sorting must come before add_picture, because it moves the pictures whose palettes the
        // sheet points at. The archive is already packed by now, so the new order affects only the
        // sheet.
        std::sort(pictures.begin(), pictures.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
        std::sort(loops.begin(), loops.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
        for (const auto& p : pictures) s.add_picture(p);
        for (const auto& l : loops) s.add_loop(l);
        if (!s.write(sheet_file)) throw std::runtime_error("cannot write " + sheet_file);
    }
    if (!icons.empty() || !ico_file.empty()) {
        // The explicit return type matters: without it the lambda would return a copy, and the
        // reference passed on would dangle. The references point into loops, which must not change
        // while the icon is composed. Names are matched as registered, not in their upper-case
        // stored form.
        const canvas art = compose_icon([&](const std::string& name) -> const canvas& {
            for (const auto& l : loops) {
                if (l.name == name && !l.cels.empty()) return l.cels.front();
            }
            throw std::runtime_error("the icon needs " + name + ", which is not drawn");
        });
        for (const auto& icon : icons) {
            const bool written = icon.maskable ? write_maskable_icon_png(icon.file, art, icon.side)
                                               : write_icon_png(icon.file, art, icon.side);
            if (!written) throw std::runtime_error("cannot write " + icon.file);
        }
        if (!ico_file.empty() && !write_icon_ico(ico_file, art)) throw std::runtime_error("cannot write " + ico_file);
    }
#endif
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mkdata: %s\n", e.what());
        return 1;
    }
}
