/*
 * Checks TXProgressManager and TXProgress, which map nested sections of work onto one global
 * position from 0 to 1000 and publish position, section and termination notifications to
 * subscribers. Begin opens the root progress. BeginSection and BeginStep open a child covering
 * part of the parent's range, given in global units by Base and Span. Finish closes the child,
 * advances the parent and makes it Current again. TXCustomWorker and TXProgressGear pass the same
 * notifications on, the gear through the engine queue.
 */
#include "core/progress.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/worker.h"

namespace kelo {
namespace {

// Collects the positions and section texts a progress manager publishes.
struct ProgressLog {
  std::vector<int32_t> positions;
  std::vector<std::string> sections;
  std::vector<std::string> terminated;
  void On(TXNotification& n) {
    if (auto* p = n.As<TXProgressChangedAspect>()) positions.push_back(p->position);
    if (auto* s = n.As<TXProgressSectionChangedAspect>()) sections.push_back(s->sectionText);
    if (auto* t = n.As<TXOperationTerminatedAspect>()) terminated.push_back(t->operationName + ":" + std::to_string(t->error.code));
  }
};

struct ManagerFixture : ::testing::Test {
  TXProgressManager manager;
  ProgressLog log;
  // Each test's log sees the manager's notifications from the first Begin on.
  void SetUp() override { manager.SubscribeAll(ObserverCallback::Of<&ProgressLog::On>(&log)); }
};

TEST_F(ManagerFixture, PositionBeyondTheMaximumLandsOnTheMaximum) {
  TXProgress* root = manager.Begin("Working");
  root->SetMaximum(10);
  root->SetPosition(25);
  // Position 25 is clamped to the maximum 10, which maps to the global end 1000.
  EXPECT_EQ(root->Position(), 10u);
  EXPECT_EQ(manager.Global(), 1000);
}

TEST_F(ManagerFixture, TwoNestedHalfSectionsCoverTheFirstQuarter) {
  TXProgress* root = manager.Begin("Working");
  TXProgress* outer = root->BeginSection(50);
  TXProgress* inner = outer->BeginSection(50);
  EXPECT_EQ(inner->Base(), 0);
  // Each BeginSection(50) takes half of its parent: the outer section covers 500 of 1000 and the
  // inner one 250 from base 0. Inner position 500 of its 1000 is half of that span, 125 globally.
  EXPECT_EQ(inner->Span(), 250);
  inner->SetPosition(500);
  EXPECT_EQ(manager.Global(), 125);
  inner->Finish();
  EXPECT_EQ(manager.Global(), 250);
  EXPECT_EQ(manager.Current(), outer);
  outer->Finish();
  EXPECT_EQ(manager.Global(), 500);
  EXPECT_EQ(root->Position(), 500u);
}

TEST_F(ManagerFixture, StepSectionCoversExactlyTheNextStep) {
  TXProgress* root = manager.Begin("Working");
  root->SetMaximum(3);
  root->Step();  // global 333
  TXProgress* step = root->BeginStep();
  // Step moved the root to 1 of 3, global 333. The step section runs from there to 2 of 3, and 333
  // and 667 are 1000/3 and 2000/3 rounded to the nearest unit.
  EXPECT_EQ(step->Base(), 333);
  EXPECT_EQ(step->Span(), 334);  // up to the global position of step 2: 667
  step->Finish();
  EXPECT_EQ(root->Position(), 2u);
  EXPECT_EQ(manager.Global(), 667);
}

TEST_F(ManagerFixture, ReportedPositionNeverMovesBackExceptToZero) {
  TXProgress* root = manager.Begin("Working");
  root->SetPosition(600);
  root->SetPosition(400);
  root->SetPosition(700);
  // The first 0 comes from Begin; 400 lies below the 600 already reported, so it is not published.
  EXPECT_EQ(log.positions, (std::vector<int32_t>{0, 600, 700}));

  root->Finish();  // reports 1000 and leaves the global position at 1000
  manager.SetGlobal(300);
  manager.SetGlobal(0);
  // SetGlobal(300) lies below the last reported 1000 and is not published, while 0 is.
  EXPECT_EQ(log.positions, (std::vector<int32_t>{0, 600, 700, 1000, 0}));
}

TEST_F(ManagerFixture, BeginPublishesTheSectionOnceAndSetSectionOnlyOnChange) {
  manager.Begin("Building");
  manager.SetSection("Building");
  manager.SetSection("Writing");
  EXPECT_EQ(log.sections, (std::vector<std::string>{"Building", "Writing"}));
}

TEST_F(ManagerFixture, BeginningANewSectionFinishesTheOpenOne) {
  TXProgress* root = manager.Begin("Working");
  root->BeginSection(30)->SetPosition(10);
  root->BeginSection(20);
  // The open section of 30 is finished first, so the root stands at 300 and the new section of 20
  // spans 200 from there.
  EXPECT_EQ(root->Position(), 300u);
  EXPECT_EQ(root->Child()->Base(), 300);
  EXPECT_EQ(root->Child()->Span(), 200);
}

TEST(Progress, MaximumRules) {
  TXProgress p;
  p.SetPosition(800);
  p.SetMaximum(0);
  // A maximum of 0 falls back to 1000. Lowering the maximum to 500 then pulls position 800 down to
  // 500.
  EXPECT_EQ(p.Maximum(), 1000u);
  p.SetMaximum(500);
  EXPECT_EQ(p.Position(), 500u);
  p.SetMaximumKeep(100);
  EXPECT_EQ(p.Position(), 100u);
  p.SetPercent(50);
  // SetPercent(50) with the maximum at 100 gives position 50.
  EXPECT_EQ(p.Position(), 50u);
}

TEST(Worker, RepublishesProgressAndAnnouncesItsEndOnce) {
  TXCustomWorker worker("Export");
  auto manager = std::make_shared<TXProgressManager>();
  worker.SetProgress(manager);
  ProgressLog log;
  worker.SubscribeAll(ObserverCallback::Of<&ProgressLog::On>(&log));

  manager->Begin("Exporting")->SetPosition(500);
  EXPECT_EQ(log.sections, std::vector<std::string>{"Exporting"});
  EXPECT_EQ(log.positions, (std::vector<int32_t>{0, 500}));

  TXErrorData e;
  e.code = 45;
  worker.Terminate(e);
  worker.Terminate(TXErrorData{});
  // Only the first Terminate is published, logged as the operation name and the error code.
  EXPECT_EQ(log.terminated, std::vector<std::string>{"Export:45"});

  worker.Reset();
  worker.Abort();
  EXPECT_TRUE(worker.Terminated());
  EXPECT_EQ(worker.Error().code, 1);
  // After Reset, Abort marks the worker terminated with error code 1 but adds no further
  // termination entry to this log.
  EXPECT_EQ(log.terminated.size(), 1u);
}

TEST(ProgressGear, PublishesThroughTheEngineQueue) {
  TVAvevar engine;
  TXManualWaker waker(engine);
  TXProgressGear gear("Progress", &engine);
  ProgressLog log;
  gear.SubscribeAll(ObserverCallback::Of<&ProgressLog::On>(&log));
  gear.Manager().Begin("Loading")->SetPosition(250);
  // The gear's notifications wait in the engine queue until Pump.
  EXPECT_TRUE(log.positions.empty());
  waker.Pump();
  EXPECT_EQ(log.positions, (std::vector<int32_t>{0, 250}));
}

}  // namespace
}  // namespace kelo
