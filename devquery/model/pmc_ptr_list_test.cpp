/*
 * Exercises the owning pointer list through its interface, using elements that write their names
 * into a log when released, so that which elements were discarded, and in what order, can be
 * compared with an expected sequence. The first test leaves every discard to the list; the second
 * takes one element out by position and releases it itself. The log is declared before the list in
 * both tests because elements still write to it while the list is being destroyed.
 */
#include "devquery/model/pmc_ptr_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An element that notes its release in a shared log.
class Item {
 public:
  Item(std::string name, std::vector<std::string>* released) : name_(std::move(name)), released_(released) {}
  void release() {
    // The name is logged first, since name_ is gone once the object has deleted itself.
    released_->push_back(name_);
    delete this;
  }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  std::vector<std::string>* released_;
};

std::vector<std::string> Walk(IPmcPtrList<Item>* list) {
  std::vector<std::string> names;
  IPmcPosition* pos = list->get_head_position(nullptr);
  // Null can end the loop because the list refuses null elements, so no node inside the ring
  // yields one.
  for (Item* i = list->get_at(pos); i; list->get_next(pos), i = list->get_at(pos)) names.push_back(i->name());
  list->get_next(pos);  // stays at the end
  EXPECT_EQ(list->get_at(pos), nullptr);
  list->release_position(pos);
  return names;
}

TEST(PmcPtrList, OwnsAndReleasesItsElements) {
  std::vector<std::string> released;
  LONG status = -99;
  IPmcPtrList<Item>* list = pmc_create_ptr_list<Item>(&status);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(status, PMC_OK);
  EXPECT_EQ(list->add_tail(new Item("b", &released)), PMC_OK);
  EXPECT_EQ(list->add_tail(new Item("c", &released)), PMC_OK);
  EXPECT_EQ(list->add_head(new Item("a", &released)), PMC_OK);
  EXPECT_EQ(list->add_tail(nullptr), PMC_E_ARGUMENT);
  EXPECT_EQ(list->get_count(), 3u);
  EXPECT_EQ(Walk(list), (std::vector<std::string>{"a", "b", "c"}));

  list->remove_tail();
  EXPECT_EQ(released, (std::vector<std::string>{"c"}));
  list->remove_head();
  EXPECT_EQ(released, (std::vector<std::string>{"c", "a"}));
  EXPECT_EQ(Walk(list), (std::vector<std::string>{"b"}));

  list->add_tail(new Item("d", &released));
  list->add_tail(new Item("e", &released));
  list->release();  // from the head on
  // The ring held b, d and e, which therefore follow the earlier c and a.
  EXPECT_EQ(released, (std::vector<std::string>{"c", "a", "b", "d", "e"}));
}

TEST(PmcPtrList, RemoveAtHandsTheElementOut) {
  std::vector<std::string> released;
  IPmcPtrList<Item>* list = pmc_create_ptr_list<Item>(nullptr);
  for (const char* n : {"a", "b", "c"}) list->add_tail(new Item(n, &released));
  IPmcPosition* pos = list->get_head_position(nullptr);
  list->get_next(pos);
  Item* b = list->get_at(pos);
  // b had to be fetched beforehand: this call deletes its node and moves the position on to c.
  list->remove_at(pos);
  EXPECT_TRUE(released.empty());
  EXPECT_EQ(list->get_at(pos)->name(), "c");
  EXPECT_EQ(list->get_count(), 2u);
  // The list has given b up, so the test releases it, making it the first log entry.
  b->release();
  list->reset_position(pos);
  EXPECT_EQ(list->get_at(pos)->name(), "a");
  list->release_position(pos);
  list->remove_all();
  EXPECT_EQ(list->get_count(), 0u);
  pos = list->get_head_position(nullptr);
  list->remove_at(pos);  // nothing on an empty list
  EXPECT_EQ(list->get_at(pos), nullptr);
  list->release_position(pos);
  list->release();
  EXPECT_EQ(released, (std::vector<std::string>{"b", "a", "c"}));
}

}  // namespace
