/*
 * Answers which seed belongs to which UTC day, and which day's table a record may join. Days are
 * counted from 1970, and a time becomes a day by dividing its seconds by 86400. today() looks in a
 * one-day cache, then in the database, and draws a seed when neither has one; day() leads to it
 * for the current day and only looks up past ones. claim() goes the other way, from a record's
 * seed and arrival time to a day that is open or a reason for refusal.
 */
#include "daily.h"

#include <sys/random.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "journal.h"

namespace board {

// Day 0 gives 1970-01-01 and day 31 gives 1970-02-01.
std::string date_of_day(long day) {
    const std::chrono::year_month_day d{std::chrono::sys_days{std::chrono::days{day}}};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                  static_cast<unsigned>(d.day()));
    return text;
}

std::optional<long> day_of_date(const std::string& date) {
    // The length and both dashes are checked first, so the fixed slices below stay inside the
    // string.
    if (date.size() != 10 || date[4] != '-' || date[7] != '-') return std::nullopt;
    int parts[3] = {};
    const std::size_t at[3][2] = {{0, 4}, {5, 2}, {8, 2}};
    for (int i = 0; i < 3; ++i) {
        const char* first = date.data() + at[i][0];
        const char* last = first + at[i][1];
        const auto [end, ec] = std::from_chars(first, last, parts[i]);
        // from_chars would take a minus sign, hence the test of the first character; end != last
        // refuses a slice such as "1x", where the number stops early.
        if (ec != std::errc() || end != last || *first < '0' || *first > '9') return std::nullopt;
    }
    const std::chrono::year_month_day d{std::chrono::year{parts[0]}, std::chrono::month{static_cast<unsigned>(parts[1])},
                                        std::chrono::day{static_cast<unsigned>(parts[2])}};
    // ok() turns down dates such as February 30, which have the right form but do not exist.
    if (!d.ok() || parts[0] < 1970) return std::nullopt;
    return static_cast<long>(std::chrono::sys_days{d}.time_since_epoch().count());
}

std::string utc_stamp(std::time_t t) {
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

std::optional<long> seed_of_record(const std::string& record) {
    std::string_view rest = record;
    while (!rest.empty()) {
        const std::size_t nl = rest.find('\n');
        const std::string_view line = rest.substr(0, nl);
        if (line.rfind("seed ", 0) == 0) {
            const std::string_view digits = line.substr(5);
            long seed = 0;
            const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), seed);
            // The digits must fill the rest of the line. The first seed line decides: if it is
            // malformed, later ones are not tried.
            if (ec != std::errc() || end != digits.data() + digits.size() || seed < 0) return std::nullopt;
            return seed;
        }
        if (nl == std::string_view::npos) break;
        rest.remove_prefix(nl + 1);
    }
    return std::nullopt;
}

long secure_seed() {
    // Below the largest multiple of a day's hundredths, so every seed is as
    // likely as any other.
    constexpr std::uint32_t kLimit = UINT32_MAX - UINT32_MAX % static_cast<std::uint32_t>(kSeedsInADay);
    // 4294967295 % 8640000 is 887295, so kLimit is 4294080000, exactly 497 days' worth. A draw at
    // or above it is thrown away and repeated, about once in 4840 times.
    for (;;) {
        std::uint32_t n = 0;
        const ssize_t got = getrandom(&n, sizeof n, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got != static_cast<ssize_t>(sizeof n)) {
            throw std::runtime_error(std::string("getrandom: ") + std::strerror(errno));
        }
        if (n < kLimit) return static_cast<long>(n % static_cast<std::uint32_t>(kSeedsInADay));
    }
}

day_answer daily::answer(long day, long seed, std::time_t now) const {
    // The end shown is midnight without the grace, while closed counts it, so for grace_ seconds
    // after the stated end a day still reads as open.
    return {date_of_day(day), seed, utc_stamp(static_cast<std::time_t>((day + 1) * 86400L)), !open_at(day, now)};
}

day_answer daily::today(std::time_t now) {
    const long day = static_cast<long>(now / 86400);
    {
        // The lock covers the cache alone, not the database calls. Two threads may therefore both
        // draw a seed for a new day; what draw_day returns settles which one counts.
        std::lock_guard lock(mutex_);
        if (cached_day_ == day) return answer(day, cached_seed_, now);
    }
    const std::string date = date_of_day(day);
    std::optional<long> seed = db_.day_seed(date);
    if (!seed) {
        long drawn = 0;
        try {
            drawn = secure_seed();
        } catch (const std::runtime_error& e) {
            throw store_error(e.what(), "the board cannot draw today's game just now; try again shortly");
        }
        // From here on the seed that draw_day returned is used, not drawn, which may have lost to
        // an earlier draw.
        seed = db_.draw_day(date, drawn);
        // Whose draw it was: ours, or a board's on the same database first.
        journal::write("day", {{"date", date}, {"seed", *seed}, {"drawn_here", *seed == drawn}});
    }
    std::lock_guard lock(mutex_);
    // A slow caller may put yesterday back here just after midnight. That costs the next caller a
    // database lookup, not a wrong answer, because day and seed are stored together under the
    // lock.
    cached_day_ = day;
    cached_seed_ = *seed;
    return answer(day, *seed, now);
}

std::optional<day_answer> daily::day(long day, std::time_t now) {
    const long today_number = static_cast<long>(now / 86400);
    if (day == today_number) return today(now);
    if (day > today_number) return std::nullopt;  // not begun: nobody may know it
    const std::optional<long> seed = db_.day_seed(date_of_day(day));
    if (!seed) return std::nullopt;
    return answer(day, *seed, now);
}

day_claim daily::claim(long seed, std::time_t arrived) {
    day_claim c;
    // One seed may have been drawn for several days, so each date is tried until one is open. With
    // 600 seconds' grace, day 20000 takes arrivals from 1728000000 up to, but not including,
    // 1728087000.
    const std::vector<std::string> dates = db_.days_of_seed(seed);
    for (const auto& date : dates) {
        const std::optional<long> day = day_of_date(date);
        if (!day) continue;
        // A day begun on a board whose clock is ahead of ours has not begun here.
        if (arrived >= *day * 86400L && open_at(*day, arrived)) {
            c.date = date;
            c.day = date;
            return c;
        }
    }
    // A seed that was no day's returns with all three strings empty, which is neither a claim nor
    // a refusal.
    if (dates.empty()) return c;
    const long day = day_of_date(dates.front()).value_or(0);
    c.date = dates.front();
    if (arrived < day * 86400L) {
        c.refused = "the record arrived before the day of " + c.date + " began";
    } else {
        c.refused = "the record arrived at " + utc_stamp(arrived) + ", after the day of " + c.date +
                    " closed at " + utc_stamp(static_cast<std::time_t>((day + 1) * 86400L + grace_)) +
                    " (midnight UTC and " + std::to_string(grace_) +
                    " seconds' grace); it is listed in the all-time table only";
    }
    return c;
}

}  // namespace board
