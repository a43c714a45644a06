// A catalog's rules (discounts, charges, modifier groups) with the active items they may name, loaded together.
import { useMemo } from "react";
import { useQuery } from "@tanstack/react-query";
import { listInventoryItems, type InventoryItem } from "../api";
import { commandKey, useFailureToast } from "../shared/query";

export function useRulesWithItems<Rule>(command: string, loadRules: () => Promise<Rule[]>, failureText: string) {
  const key = commandKey(command);
  const query = useQuery({
    queryKey: key,
    queryFn: async () => {
      const [rules, items] = await Promise.all([loadRules(), listInventoryItems("", true)]);
      return { rules, items: items.filter((item) => item.is_active) };
    },
  });
  useFailureToast(query, failureText);
  const rules = useMemo<Rule[]>(() => query.data?.rules ?? [], [query.data]);
  const items = useMemo<InventoryItem[]>(() => query.data?.items ?? [], [query.data]);
  return { query, key, rules, items };
}
