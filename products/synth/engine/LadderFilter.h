#pragma once
// Four-pole ladder low-pass: four trapezoidal one-pole stages in a loop whose feedback is solved
// for the current sample (zero-delay feedback), with a saturator at the loop's input.

// Soft clipper of the loop input: a rational fit of tanh that reaches exactly +-1 at +-3, held
// there beyond, so the stages never see more than +-1.
inline float ladderSaturate (float u)
{
    if (u > 3.0f)
        return 1.0f;
    if (u < -3.0f)
        return -1.0f;
    return u * (27.0f + u * u) / (27.0f + 9.0f * u * u);
}

// One sample through the ladder. g is the prewarped stage gain tan (pi fc / sr), k the feedback
// (0 to 5, self-oscillation towards 4 and above); state holds the four stages.
inline float ladderFilter (float (&state)[4], float input, float g, float k)
{
    const float G = g / (1.0f + g);
    const float G2 = G * G;
    // The loop output the stages would give for a zero input: what the feedback subtracts.
    const float S = (G2 * G * state[0] + G2 * state[1] + G * state[2] + state[3]) / (1.0f + g);
    float v = ladderSaturate ((input - k * S) / (1.0f + k * G2 * G2));
    for (float& s : state)
    {
        const float t = (v - s) * G;
        const float y = s + t;
        s = y + t;
        v = y;
    }
    return v;
}
