// A catalog's rules (discounts, charges, modifier groups). The items they name are looked up by id apart.
import { useMemo } from "react";
import { useQuery } from "@tanstack/react-query";
import { commandKey, useFailureToast } from "../shared/query";

export function useRuleList<Rule>(command: string, loadRules: () => Promise<Rule[]>, failureText: string) {
  const key = commandKey(command);
  const query = useQuery({ queryKey: key, queryFn: loadRules });
  useFailureToast(query, failureText);
  const rules = useMemo<Rule[]>(() => query.data ?? [], [query.data]);
  return { query, key, rules };
}
