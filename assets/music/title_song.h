R"song(
# "title.cmf": the title, menu and high-score theme. D major, a brass
# fanfare over pumping octave bass. Form: intro A A2 B A3 tag, 40 bars;
# the tag ends on A so the loop falls back onto the intro's D.
title Bramblejack
tempo 144
meter 4/4

voice lead  BRASS1
voice harm  SQUARE   quieter 8
voice c1    SYNSTR1  quieter 10
voice c2    SYNSTR1  quieter 10
voice bass  SYNBASS1 gate 80 quieter 2
voice kick  KICK     hit C2
voice snare SNARE    hit E4 quieter 2
voice hat   HIHAT    hit C4 quieter 8

# D | C | G | A: the call to arms
part intro
lead:  D5/8 D5 D5 A4 D5/4 F#5 | E5/8 E5 E5 C5 E5/4 G5 | D5/8 D5 D5 B4 D5/4 G5 | A5/2 r/2 |
harm:  A4/8 A4 A4 F#4 A4/4 D5 | C5/8 C5 C5 G4 C5/4 E5 | B4/8 B4 B4 G4 B4/4 D5 | E5/2 r/2 |
c1:    A4/1 | G4/1 | B4/1 | C#5/2 r/2 |
c2:    F#4/1 | E4/1 | G4/1 | A4/2 r/2 |
bass:  (D2/8 D3)*4 | (C2/8 C3)*4 | (G2/8 G3)*4 | (A2/8 A3)*2 A2/8 B2 C#3 E3 |
kick:  (x/4)*16 |
snare: (r/4 x r x |)*3 x/8 x x x x/16 x x x x x x x |
hat:   (x/8)*24 | r/1 |
end

# D D G A | Bm G Em-A D: the theme
part A
lead:  A4/8. A4/16 D5/4 F#5 A5 | G5/8 F#5 E5 F#5 D5/2 | B4/8. B4/16 D5/4 G5 B5 | A5/8 G5 F#5 G5 A5/2 |
lead:  B5/4. A5/8 F#5/4 D5 | G5/4. F#5/8 E5/4 D5 | E5/8 F#5 G5 E5 A5 G5 F#5 E5 | D5/2 r/8 A4 B4 C#5 |
c1:    A4/1 | A4/1 | B4/1 | C#5/1 | B4/1 | B4/1 | B4/2 C#5/2 | A4/1 |
c2:    F#4/1 | F#4/1 | G4/1 | E4/1 | F#4/1 | G4/1 | G4/2 E4/2 | F#4/1 |
bass:  (D2/8 D3)*4 | (D2/8 D3)*4 | (G2/8 G3)*4 | (A2/8 A3)*4 |
bass:  (B2/8 B3)*4 | (G2/8 G3)*4 | (E2/8 E3)*2 (A2/8 A3)*2 | D2/8 D3 D2 D3 A2 B2 C#3 A2 |
kick:  (x/8 r r x x/4 r/4 |)*8
snare: (r/4 x r x |)*7 r/4 x x/8 x x/16 x x x |
hat:   (x/8)*64 |
end

# the theme again, climbing to a high finish: Bm G A D
part A2
lead:  A4/8. A4/16 D5/4 F#5 A5 | G5/8 F#5 E5 F#5 D5/2 | B4/8. B4/16 D5/4 G5 B5 | A5/8 G5 F#5 G5 A5/2 |
lead:  B5/4. A5/8 B5/4 D6 | D6/8 C#6 B5 A5 G5/4 B5 | A5/4. G5/8 F#5 E5 C#5/4 | D5/2. r/4 |
harm:  (r/1 |)*4 D5/1 | B4/1 | C#5/2 A4/2 | F#4/2. r/4 |
c1:    A4/1 | A4/1 | B4/1 | C#5/1 | B4/1 | B4/1 | C#5/1 | A4/1 |
c2:    F#4/1 | F#4/1 | G4/1 | E4/1 | F#4/1 | G4/1 | E4/1 | F#4/1 |
bass:  (D2/8 D3)*4 | (D2/8 D3)*4 | (G2/8 G3)*4 | (A2/8 A3)*4 |
bass:  (B2/8 B3)*4 | (G2/8 G3)*4 | (A2/8 A3)*4 | D2/4. D2/8 D2/4 r/4 |
kick:  (x/8 r r x x/4 r/4 |)*7 x/4. x/8 x/4 r/4 |
snare: (r/4 x r x |)*7 r/4 x x/16 x x x x/8 x |
hat:   (x/8)*56 | x/8 x x x r/2 |
end

# Bm G D A | Em G A A: the bridge, half time and wider
part B
lead:  F#5/2 E5/4 D5 | D5/4. E5/8 B4/2 | A4/4 D5 F#5 A5 | G5/2 F#5/4 E5 |
lead:  G5/2 F#5/4 E5 | D5/4. E5/8 G5/2 | A5/4 B5 C#6 E6 | A5/2 r/8 A4 B4 C#5 |
harm:  B4/1 | D5/1 | F#5/1 | E5/1 | B4/1 | D5/1 | E5/1 | C#5/2 r/2 |
c1:    D5/1 | D5/1 | D5/1 | C#5/1 | B4/1 | B4/1 | C#5/1 | C#5/1 |
c2:    B4/1 | B4/1 | A4/1 | A4/1 | G4/1 | G4/1 | A4/1 | E4/1 |
bass:  B2/4. B2/8 B3/4 B2 | G2/4. G2/8 G3/4 G2 | D2/4. D2/8 D3/4 D2 | A2/4. A2/8 A3/4 A2 |
bass:  E2/4. E2/8 E3/4 E2 | G2/4. G2/8 G3/4 G2 | A2/4. A2/8 A3/4 A2 | A2/8 A3 A2 A3 A2 B2 C#3 E3 |
kick:  (x/4. x/8 r/2 |)*7 x/8 x x x x/4 x |
snare: (r/2 x/2 |)*7 (x/16)*16 |
hat:   (x/4)*28 | (x/8)*8 |
end

# the theme with its harmony a third below
part A3
lead:  A4/8. A4/16 D5/4 F#5 A5 | G5/8 F#5 E5 F#5 D5/2 | B4/8. B4/16 D5/4 G5 B5 | A5/8 G5 F#5 G5 A5/2 |
lead:  B5/4. A5/8 F#5/4 D5 | G5/4. F#5/8 E5/4 D5 | E5/8 F#5 G5 E5 A5 G5 F#5 E5 | D5/2 r/8 A4 B4 C#5 |
harm:  F#4/8. F#4/16 A4/4 D5 F#5 | E5/8 D5 C#5 D5 A4/2 | G4/8. G4/16 B4/4 D5 G5 | F#5/8 E5 D5 E5 C#5/2 |
harm:  F#5/4. F#5/8 D5/4 B4 | D5/4. D5/8 B4/4 B4 | B4/8 D5 E5 B4 C#5 E5 D5 C#5 | F#4/2 r/8 F#4 G4 A4 |
c1:    A4/1 | A4/1 | B4/1 | C#5/1 | B4/1 | B4/1 | B4/2 C#5/2 | A4/1 |
c2:    F#4/1 | F#4/1 | G4/1 | E4/1 | F#4/1 | G4/1 | G4/2 E4/2 | F#4/1 |
bass:  (D2/8 D3)*4 | (D2/8 D3)*4 | (G2/8 G3)*4 | (A2/8 A3)*4 |
bass:  (B2/8 B3)*4 | (G2/8 G3)*4 | (E2/8 E3)*2 (A2/8 A3)*2 | D2/8 D3 D2 D3 A2 B2 C#3 A2 |
kick:  (x/8 r r x x/4 r/4 |)*8
snare: (r/4 x r x |)*7 r/4 x x/8 x x/16 x x x |
hat:   (x/8)*64 |
end

# Bb | C | D | A: the flat-side lift, then the dominant back to the top
part tag
lead:  F5/2. D5/4 | E5/2. C5/4 | D5/1 | C#5/2 E5/4 A5 |
harm:  D5/2. Bb4/4 | C5/2. G4/4 | A4/1 | A4/2 C#5/4 E5 |
c1:    D5/1 | E5/1 | F#5/1 | E5/1 |
c2:    Bb4/1 | C5/1 | D5/1 | C#5/1 |
bass:  (Bb1/8 Bb2)*4 | (C2/8 C3)*4 | (D2/8 D3)*4 | (A1/8 A2)*2 A1/8 B1 C#2 E2 |
kick:  (x/4)*16 |
snare: (r/4 x r x |)*3 x/8 x x x x/16 x x x x x x x |
hat:   (x/8)*24 | r/1 |
end

play intro A A2 B A3 tag
)song"
