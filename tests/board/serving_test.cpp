// The board's listening socket: its own, and ready for many clients at once.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"

using namespace board_test;

TEST(BoardServing, ASecondBoardCannotTakeAPortInUse) {
    scratch_dir dir;
    board_process first, second;
    ASSERT_TRUE(first.start(dir.file("first.db"), dir.path())) << first.error();
    // Had it bound too, the port's clients would be shared between two
    // tables.
    EXPECT_FALSE(second.start(dir.file("second.db"), dir.path(), {"--port", std::to_string(first.port())}));
    EXPECT_NE(second.error().find("cannot listen"), std::string::npos) << second.error();
    EXPECT_EQ(first.stop(), 0) << first.stderr_text();
}

TEST(BoardServing, FortyClientsSendingAtOnceAreEachAnswered) {
    // Far more than httplib's listen backlog of 5: beyond it, a client whose
    // body came after its head was reset before it was read. The name is
    // refused, so that no game need be played to answer.
    scratch_dir dir;
    board_process board;
    ASSERT_TRUE(board.start(dir.file("board.db"), dir.path())) << board.error();
    const std::string record = play_native(short_game_keys(4320000), 4000).record;
    for (int round = 0; round < 5; ++round) {
        std::vector<reply> replies(40);
        std::vector<std::thread> clients;
        for (std::size_t c = 0; c < replies.size(); ++c) {
            clients.emplace_back([&, c] {
                auto http = board.client();
                replies[c] = post_record(http, "?name=", record);
            });
        }
        for (auto& t : clients) t.join();
        for (const reply& r : replies) EXPECT_EQ(r.status, 422) << "round " << round << ": " << r.error << r.body;
    }
    EXPECT_EQ(board.stop(), 0) << board.stderr_text();
}
