#pragma once
// Four-pole ladder low-pass: four trapezoidal one-pole stages in a loop whose feedback is solved
// for the current sample (zero-delay feedback), with a saturator at the loop's input. Written for
// a plain float and for a voice per lane alike (Lanes.h).

#include "Lanes.h"

// Soft clipper of the loop input: a rational fit of tanh that reaches exactly +-1 at +-3, held
// there beyond, so the stages never see more than +-1.
template <typename F>
inline F ladderSaturate (F u)
{
    const F curve = u * (27.0f + u * u) / (27.0f + 9.0f * u * u);
    return u > 3.0f ? splat<F> (1.0f) : (u < -3.0f ? splat<F> (-1.0f) : curve);
}

// One sample through the ladder. g is the prewarped stage gain tan (pi fc / sr), k the feedback
// (0 to 5, self-oscillation from 4 on); state holds the four stages.
template <typename F>
inline F ladderFilter (F (&state)[4], F input, F g, F k)
{
    const F G = g / (1.0f + g);
    const F G2 = G * G;
    // What the four stages would put out for a zero input: the part of the feedback that is
    // known before this sample's input is.
    const F S = (G2 * G * state[0] + G2 * state[1] + G * state[2] + state[3]) / (1.0f + g);
    F v = ladderSaturate ((input - k * S) / (1.0f + k * G2 * G2));
    for (F& s : state)
    {
        const F t = (v - s) * G;
        const F y = s + t;
        s = y + t;
        v = y;
    }
    return v;
}
