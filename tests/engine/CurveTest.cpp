#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include "engine/anim/Curve.h"

using engine::Curve;
using engine::CurveInterpolation;

TEST(Curve, EachInterpolationBetweenTwoKeysAndBeyondThem) {
  // From 2 at t = 1 to 6 at t = 3.
  struct Case {
    CurveInterpolation interpolation;
    float quarter, half;  // at t = 1.5 and t = 2
  };
  const Case cases[] = {
      {CurveInterpolation::Linear, 3.0f, 4.0f},
      {CurveInterpolation::Smooth, 2.0f + 4 * 0.15625f, 4.0f},  // smoothstep(0.25) = 0.15625
      {CurveInterpolation::Step, 2.0f, 2.0f},
  };
  for (const Case& c : cases) {
    const Curve<float> curve({{1, 2}, {3, 6}}, c.interpolation);
    EXPECT_FLOAT_EQ(curve.Evaluate(1.5f), c.quarter) << static_cast<int>(c.interpolation);
    EXPECT_FLOAT_EQ(curve.Evaluate(2.0f), c.half) << static_cast<int>(c.interpolation);
    EXPECT_FLOAT_EQ(curve.Evaluate(0.0f), 2.0f) << "the first key before it";
    EXPECT_FLOAT_EQ(curve.Evaluate(9.0f), 6.0f) << "the last key after it";
  }
  EXPECT_FLOAT_EQ(Curve<float>().Evaluate(1.0f, 7.0f), 7.0f) << "no keys: the caller's value";
  EXPECT_FLOAT_EQ(Curve<float>({{0, 1}, {1, 3}, {2, 3}}).LastKeyTime(), 2.0f);
}

TEST(Curve, HermiteSlopesShapeTheSegmentAndTheChordsSlopeIsAStraightLine) {
  // A straight line made of Hermite keys is the same line as the linear curve.
  const Curve<float> line = Curve<float>::Line(2.0f, 1.0f, 5.0f);
  const Curve<float> straight({{0, 1}, {2, 5}}, CurveInterpolation::Linear);
  for (float t : {0.3f, 1.0f, 1.7f}) EXPECT_NEAR(line.Evaluate(t), straight.Evaluate(t), 1e-5f) << t;
  // Flat slopes are the eased curve.
  const Curve<float> ease = Curve<float>::EaseInOut(1.0f);
  const Curve<float> smooth({{0, 0}, {1, 1}}, CurveInterpolation::Smooth);
  EXPECT_NEAR(ease.Evaluate(0.3f), smooth.Evaluate(0.3f), 1e-6f);
  // A steep start overshoots a flat end: the block's drop bounces past its place.
  const Curve<float> drop({{0, 0, 0, 4}, {0.35f, 1.02f, 0, 0}, {0.45f, 1, 0, 0}});
  EXPECT_GT(drop.Evaluate(0.1f), Curve<float>({{0, 0}, {0.35f, 1.02f}}, CurveInterpolation::Smooth).Evaluate(0.1f));
  EXPECT_FLOAT_EQ(drop.Evaluate(0.35f), 1.02f);
  EXPECT_GT(drop.Evaluate(0.4f), 1.0f);
  EXPECT_LT(drop.Evaluate(0.4f), 1.02f);
}

TEST(Curve, ColoursBlendEveryChannel) {
  const Curve<glm::vec4> fade({{0, {1, 1, 1, 1}}, {1, {1, 0.5f, 0, 0}}}, CurveInterpolation::Linear);
  const glm::vec4 mid = fade.Evaluate(0.5f);
  EXPECT_FLOAT_EQ(mid.r, 1.0f);
  EXPECT_FLOAT_EQ(mid.g, 0.75f);
  EXPECT_FLOAT_EQ(mid.b, 0.5f);
  EXPECT_FLOAT_EQ(mid.a, 0.5f);
}
