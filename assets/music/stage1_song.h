R"song(
# "1.cmf": the stage tune, from the start of every room. A dorian groove:
# a syncopated hook over a funky bass and offbeat clavinet, a brighter
# bridge in C on a second lead, and a sparse call-and-response breakdown.
# Form: A A2 B A2 C A3 A2, 56 bars; A2 ends on A minor, where the loop starts.
title Bramblejack: Death Bot Conflict
tempo 132
meter 4/4

voice lead  SQUARE   quieter 4
voice lead2 CALLIOPE quieter 2
voice c1    CLAV     quieter 6
voice c2    CLAV     quieter 6
voice bass  FINGBASS gate 90
voice kick  KICK     hit C2
voice snare SNARE    hit E4 quieter 2
voice hat   HIHAT    hit C4 quieter 7

# Am | D | Am | D | F | G | Am | Am: the hook
part A
lead:  E5/8 r/16 E5/16 G5/8 E5 D5 E5 r/4 | F#5/8 r/16 F#5/16 A5/8 F#5 E5 D5 r/4 |
lead:  E5/8 r/16 E5/16 G5/8 E5 D5 C5 A4 C5 | D5/4. A4/8 F#4/4 r/4 |
lead:  C5/8 F5 A5 G5 F5 E5 F5/4 | D5/8 G5 B5 A5 G5 F#5 G5/4 | A5/4. G5/8 E5/4 C5/8 D5 | E5/2. r/4 |
c1:    (r/8 G4/16 r/16 r/8 G4/8)*2 | (r/8 F#4/16 r/16 r/8 F#4/8)*2 | (r/8 G4/16 r/16 r/8 G4/8)*2 | (r/8 F#4/16 r/16 r/8 F#4/8)*2 |
c1:    (r/8 A4/16 r/16 r/8 A4/8)*2 | (r/8 B4/16 r/16 r/8 B4/8)*2 | (r/8 G4/16 r/16 r/8 G4/8)*4 |
c2:    (r/8 C4/16 r/16 r/8 C4/8)*8 |
c2:    (r/8 E4/16 r/16 r/8 E4/8)*2 | (r/8 F#4/16 r/16 r/8 F#4/8)*2 | (r/8 C4/16 r/16 r/8 C4/8)*4 |
bass:  (A2/8 A2/16 A3/16 r/8 A2/8 G2 A2 C3 D3 | D2/8 D2/16 D3/16 r/8 D2/8 C3 D3 F#3 A2 |)*2
bass:  F2/8 F2/16 F3/16 r/8 F2/8 E2 F2 A2 C3 | G2/8 G2/16 G3/16 r/8 G2/8 F#2 G2 B2 D3 |
bass:  (A2/8 A2/16 A3/16 r/8 A2/8 G2 A2 C3 D3 |)*2
kick:  (x/8 r/16 x/16 r/4 x/8 x r/4 |)*8
snare: (r/4 x r x |)*7 r/4 x x/8 x/16 x x/8 x |
hat:   (x/8 x/16 x x/8 x)*16 |
end

# the hook answered: F | G | E7 | Am
part A2
lead:  E5/8 r/16 E5/16 G5/8 E5 D5 E5 r/4 | F#5/8 r/16 F#5/16 A5/8 F#5 E5 D5 r/4 |
lead:  E5/8 r/16 E5/16 G5/8 E5 D5 C5 A4 C5 | D5/4. A4/8 F#4/4 r/4 |
lead:  C5/8 F5 A5 C6 A5 G5 F5/4 | B4/8 D5 G5 B5 A5 G5 D5/4 | B5/4. G#5/8 E5/4 D5 | A5/2. r/4 |
c1:    (r/8 G4/16 r/16 r/8 G4/8)*2 | (r/8 F#4/16 r/16 r/8 F#4/8)*2 | (r/8 G4/16 r/16 r/8 G4/8)*2 | (r/8 F#4/16 r/16 r/8 F#4/8)*2 |
c1:    (r/8 A4/16 r/16 r/8 A4/8)*2 | (r/8 B4/16 r/16 r/8 B4/8)*2 | (r/8 G#4/16 r/16 r/8 G#4/8)*2 | (r/8 G4/16 r/16 r/8 G4/8)*2 |
c2:    (r/8 C4/16 r/16 r/8 C4/8)*8 |
c2:    (r/8 E4/16 r/16 r/8 E4/8)*2 | (r/8 F#4/16 r/16 r/8 F#4/8)*2 | (r/8 D4/16 r/16 r/8 D4/8)*2 | (r/8 C4/16 r/16 r/8 C4/8)*2 |
bass:  (A2/8 A2/16 A3/16 r/8 A2/8 G2 A2 C3 D3 | D2/8 D2/16 D3/16 r/8 D2/8 C3 D3 F#3 A2 |)*2
bass:  F2/8 F2/16 F3/16 r/8 F2/8 E2 F2 A2 C3 | G2/8 G2/16 G3/16 r/8 G2/8 F#2 G2 B2 D3 |
bass:  E2/8 E2/16 E3/16 r/8 E2/8 D3 E3 G#2 B2 | A2/8 A2/16 A3/16 r/8 A2/8 G2 A2 C3 E3 |
kick:  (x/8 r/16 x/16 r/4 x/8 x r/4 |)*8
snare: (r/4 x r x |)*7 r/4 x x/8 x/16 x x/8 x |
hat:   (x/8 x/16 x x/8 x)*16 |
end

# the hook on the second lead, the first holding long notes above it
part A3
lead2: E5/8 r/16 E5/16 G5/8 E5 D5 E5 r/4 | F#5/8 r/16 F#5/16 A5/8 F#5 E5 D5 r/4 |
lead2: E5/8 r/16 E5/16 G5/8 E5 D5 C5 A4 C5 | D5/4. A4/8 F#4/4 r/4 |
lead2: C5/8 F5 A5 G5 F5 E5 F5/4 | D5/8 G5 B5 A5 G5 F#5 G5/4 | A5/4. G5/8 E5/4 C5/8 D5 | E5/2. r/4 |
lead:  A5/1 | A5/1 | A5/1 | F#5/1 | A5/1 | B5/1 | C6/2 A5/2 | A5/2. r/4 |
c1:    (r/8 G4/16 r/16 r/8 G4/8)*2 | (r/8 F#4/16 r/16 r/8 F#4/8)*2 | (r/8 G4/16 r/16 r/8 G4/8)*2 | (r/8 F#4/16 r/16 r/8 F#4/8)*2 |
c1:    (r/8 A4/16 r/16 r/8 A4/8)*2 | (r/8 B4/16 r/16 r/8 B4/8)*2 | (r/8 G4/16 r/16 r/8 G4/8)*4 |
c2:    (r/8 C4/16 r/16 r/8 C4/8)*8 |
c2:    (r/8 E4/16 r/16 r/8 E4/8)*2 | (r/8 F#4/16 r/16 r/8 F#4/8)*2 | (r/8 C4/16 r/16 r/8 C4/8)*4 |
bass:  (A2/8 A2/16 A3/16 r/8 A2/8 G2 A2 C3 D3 | D2/8 D2/16 D3/16 r/8 D2/8 C3 D3 F#3 A2 |)*2
bass:  F2/8 F2/16 F3/16 r/8 F2/8 E2 F2 A2 C3 | G2/8 G2/16 G3/16 r/8 G2/8 F#2 G2 B2 D3 |
bass:  (A2/8 A2/16 A3/16 r/8 A2/8 G2 A2 C3 D3 |)*2
kick:  (x/8 r/16 x/16 r/4 x/8 x r/4 |)*8
snare: (r/4 x r x |)*7 r/4 x x/8 x/16 x x/8 x |
hat:   (x/8 x/16 x x/8 x)*16 |
end

# C | G | Dm | Am | F | G | E7 | E7: the bridge on the second lead
part B
lead:  (r/1 |)*4 F5/4. E5/8 C5/4 A4 | B4/4. C5/8 D5/4 G5 | G#5/4. E5/8 B4/4 E5 | G#5/2 r/2 |
lead2: G5/2 E5/4 C5 | D5/2. B4/4 | F5/4 E5 D5 A5 | E5/1 |
lead2: A5/4. G5/8 F5/4 C5 | D5/4. E5/8 G5/4 B5 | B5/4. G#5/8 E5/4 G#5 | B5/2 r/2 |
c1:    (r/4 G4)*2 | (r/4 G4)*2 | (r/4 A4)*2 | (r/4 A4)*2 | (r/4 A4)*2 | (r/4 B4)*2 | (r/4 G#4)*4 |
c2:    (r/4 E4)*2 | (r/4 D4)*2 | (r/4 F4)*2 | (r/4 E4)*2 | (r/4 F4)*2 | (r/4 D4)*2 | (r/4 D4)*4 |
bass:  C2/4. C2/8 r/8 C3/8 G2/4 | G2/4. G2/8 r/8 G3/8 D3/4 | D2/4. D2/8 r/8 D3/8 A2/4 | A2/4. A2/8 r/8 A3/8 E3/4 |
bass:  F2/4. F2/8 r/8 F3/8 C3/4 | G2/4. G2/8 r/8 G3/8 D3/4 | E2/4. E2/8 r/8 E3/8 B2/4 | E2/8 E3 D3 E3 G#2 B2 D3 E3 |
kick:  (x/4. x/8 r/4 x/4 |)*8
snare: (r/4 x r x |)*7 (x/16)*16 |
hat:   (x/4)*32 |
end

# Am | D | Am | D | Am | D | F | G: the breakdown, a call on one lead, the answer on the other
part C
lead:  A4/8 C5 D5 E5 r/2 | r/1 | A4/8 C5 D5 G5 r/2 | r/1 | A4/8 C5 D5 E5 r/2 | r/1 | C5/8 F5 A5 C6 r/2 | r/1 |
lead2: r/1 | F#5/8 E5 D5/4 r/2 | r/1 | F#5/8 A5 F#5/4 r/2 | r/1 | F#5/8 E5 D5 A4 r/2 | r/1 | D5/8 G5 B5 D6 r/2 |
c1:    (r/2 r/8 G4/8 r/4 | r/2 r/8 F#4/8 r/4 |)*3 r/2 r/8 A4/8 r/4 | r/2 r/8 B4/8 r/4 |
c2:    (r/2 r/8 C4/8 r/4 |)*6 r/2 r/8 E4/8 r/4 | r/2 r/8 F4/8 r/4 |
bass:  (A2/8 A2/16 A3/16 r/8 A2/8 G2 A2 C3 D3 | D2/8 D2/16 D3/16 r/8 D2/8 C3 D3 F#3 A2 |)*3
bass:  F2/8 F2/16 F3/16 r/8 F2/8 E2 F2 A2 C3 | G2/8 G2/16 G3/16 r/8 G2/8 F#2 G2 B2 D3 |
kick:  (x/4 r x r |)*6 (x/8 r/16 x/16 r/4 x/8 x r/4 |)*2
snare: (r/1 |)*6 r/4 x r x | x/8 x x x x/16 x x x x x x x |
hat:   (r/8 x/8)*32 |
end

play A A2 B A2 C A3 A2
)song"
