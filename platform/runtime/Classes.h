// The persistent-object and component base classes.
#pragma once

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Sets.h"
#include "platform/runtime/System.h"

class TFiler;
class TComponent;

using TNotifyEvent = std::function<void(TObject* sender)>;

// Runs body between target.BeginUpdate() and target.EndUpdate(); the update
// ends when body throws too.
template <class T, class Body>
void WithUpdate(T& target, Body&& body) {
  target.BeginUpdate();
  TryFinally(body, [&target] { target.EndUpdate(); });
}

class TPersistent : public TObject {
  RUNTIME_CLASS(TPersistent, TObject)
 public:
  // Copies Source into this object; the default asks Source to AssignTo this.
  virtual void Assign(TPersistent* source);
  virtual AnsiString GetNamePath() const;

 protected:
  virtual void AssignTo(TPersistent* dest) const;
  // Streaming hook for properties that are not published.
  virtual void DefineProperties(TFiler*) {}
  virtual TPersistent* GetOwner() const { return nullptr; }
  [[noreturn]] void AssignError(const TPersistent* source) const;

  friend class TFiler;
};

enum class TOperation { opInsert, opRemove };

// Horizontal alignment of text, shared by fields and controls.
enum class TAlignment { taLeftJustify, taRightJustify, taCenter };
using enum TAlignment;

enum class TComponentStateItem {
  csLoading,
  csReading,
  csWriting,
  csDestroying,
  csDesigning,
  csAncestor,
  csUpdating,
  csFixups,
  csFreeNotification,
  csInline,
  csDesignInstance
};
using TComponentState = TSet<TComponentStateItem>;
using enum TComponentStateItem;

// A component belongs to its owner, which deletes it; components that refer
// to each other learn of a deletion through FreeNotification.
class TComponent : public TPersistent {
  RUNTIME_CLASS(TComponent, TPersistent)
 public:
  explicit TComponent(TComponent* owner = nullptr);
  ~TComponent() override;

  TComponent* Owner() const { return FOwner; }
  const AnsiString& Name() const { return FName; }
  virtual void SetName(const AnsiString& value);
  intptr_t Tag() const { return FTag; }
  void SetTag(intptr_t value) { FTag = value; }
  const TComponentState& ComponentState() const { return FComponentState; }

  Integer ComponentCount() const { return static_cast<Integer>(FComponents.size()); }
  TComponent* Components(Integer index) const;
  // The position of this component in its owner's list, or -1.
  Integer ComponentIndex() const;
  // Finds an owned component by name, ignoring ASCII case.
  TComponent* FindComponent(const AnsiString& name) const;
  void InsertComponent(TComponent* component);
  void RemoveComponent(TComponent* component);
  void DestroyComponents();
  // Marks this component and those it owns as being destroyed.
  void Destroying();

  void FreeNotification(TComponent* component);
  void RemoveFreeNotification(TComponent* component);

  AnsiString GetNamePath() const override;

  // Loading from a stream: Loaded runs once every property is read.
  virtual void Loaded();
  void SetLoading(bool value);
  void SetDesigning(bool value, bool setChildren = true);

 protected:
  virtual void Notification(TComponent* component, TOperation operation);
  virtual void ValidateRename(TComponent* component, const AnsiString& curName,
                              const AnsiString& newName);
  void ChangeName(const AnsiString& newName);
  TComponentState& ComponentStateRef() { return FComponentState; }

 private:
  void Insert(TComponent* component);
  void Remove(TComponent* component);
  void ValidateName(const AnsiString& name) const;
  void IndexName(TComponent* component, bool add) const;

  TComponent* FOwner = nullptr;
  AnsiString FName;
  intptr_t FTag = 0;
  TComponentState FComponentState;
  std::vector<TComponent*> FComponents;
  std::vector<TComponent*> FFreeNotifies;
  // The owned components by upper-cased name, made by FindComponent once
  // the component owns many: naming each of thousands of components then
  // costs no search through all the others.
  mutable std::unique_ptr<std::unordered_multimap<AnsiString, TComponent*>> FNameIndex;
};

// True for a valid identifier: a letter or "_" followed by letters, digits
// and "_" (ASCII only).
bool IsValidIdent(const AnsiString& ident);

// Raises a nesting count for the lifetime of the guard.
class TCountSetter {
 public:
  explicit TCountSetter(Integer& count) : FCount(count) { ++FCount; }
  ~TCountSetter() { --FCount; }
  TCountSetter(const TCountSetter&) = delete;
  TCountSetter& operator=(const TCountSetter&) = delete;

 private:
  Integer& FCount;
};

// Sets a flag for the lifetime of the guard.
class TFlagSetter {
 public:
  explicit TFlagSetter(bool& flag) : FFlag(flag), FSaved(flag) { FFlag = true; }
  ~TFlagSetter() { FFlag = FSaved; }
  TFlagSetter(const TFlagSetter&) = delete;
  TFlagSetter& operator=(const TFlagSetter&) = delete;

 private:
  bool& FFlag;
  bool FSaved;
};
