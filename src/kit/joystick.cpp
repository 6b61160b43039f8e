#include "platform/platform.h"
#include "kit/worx.h"

namespace {

platform::joystick_sample last_poll;
int rest_x = 0;
int rest_y = 0;

int scaled(int count, int rest) {
    // Before a stick has been seen, or once it is gone (a pad pulled out
    // reads 0), report the middle: nothing moves.
    if (rest <= 0 || count <= 0) return 64;
    return count * 64 / rest;
}

}  // namespace

void JOYSTICKUPDATE() { joystick_take_poll(platform::read_joystick()); }

void joystick_take_poll(const platform::joystick_sample& sample) {
    last_poll = sample;
    // The first poll that finds a stick takes its position as the rest.
    if (rest_x == 0 && last_poll.x_count != 0) {
        rest_x = last_poll.x_count;
        rest_y = last_poll.y_count;
    }
}

int JOYSTICKX() { return scaled(last_poll.x_count, rest_x); }

int JOYSTICKY() { return scaled(last_poll.y_count, rest_y); }

int JOYSTICKBUTTON(int button) {
    if (button < 0 || button > 1) return 0;
    return last_poll.buttons[button] ? 1 : 0;
}

void joystick_reset() {
    last_poll = {};
    rest_x = rest_y = 0;
}
